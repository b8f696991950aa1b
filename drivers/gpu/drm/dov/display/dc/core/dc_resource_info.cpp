// The per-stream records every generation builds the same way: the encoder
// info packets of a pipe (the HDMI AVI InfoFrame and the stream's own
// packets) and the bit-depth reduction (dither) record of a stream.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr u8 AVI_INFOFRAME_TYPE = 0x82;
constexpr u8 AVI_INFOFRAME_VERSION = 2;
constexpr u8 AVI_INFOFRAME_LENGTH = 13;

// AVI colorimetry (C1:C0) and extended colorimetry (EC2:EC0).
constexpr u8 COLORIMETRY_NO_DATA = 0;
constexpr u8 COLORIMETRY_ITU601 = 1;
constexpr u8 COLORIMETRY_ITU709 = 2;
// This value moves the real answer into the extended field, so the switch in set_avi_info_frame
// pairs it with an EXT_COLORIMETRY value wherever it is chosen.
constexpr u8 COLORIMETRY_EXTENDED = 3;
constexpr u8 EXT_COLORIMETRY_ADOBE_RGB = 4;
constexpr u8 EXT_COLORIMETRY_BT2020_RGB_YCBCR = 6;
constexpr u8 EXT_COLORIMETRY_ADDITIONAL = 7;

// RGB quantisation range (Q1:Q0).
constexpr u8 RGB_QUANTIZATION_DEFAULT = 0;
constexpr u8 RGB_QUANTIZATION_LIMITED = 1;
constexpr u8 RGB_QUANTIZATION_FULL = 2;

u8 avi_y_bits(dc_pixel_encoding encoding) {
  switch (encoding) {
    case PIXEL_ENCODING_YCBCR422: return 1;
    case PIXEL_ENCODING_YCBCR444: return 2;
    case PIXEL_ENCODING_YCBCR420: return 3;
    default: return 0;  // RGB
  }
}

// Stores the low 16 bits, low byte first, and drops anything above them. For example 1126 (0x0466)
// becomes 0x66 followed by 0x04.
void put_le16(u8* at, u32 value) {
  at[0] = static_cast<u8>(value & 0xFF);
  at[1] = static_cast<u8>((value >> 8) & 0xFF);
}

// Assembles the payload in a zeroed local buffer, where sb[0] is the checksum and sb[1] onwards
// are the data bytes, and writes to the packet only at the end. The stream is dereferenced without
// a check, so the caller must have ruled out a null one.
void set_avi_info_frame(dc_info_packet* info_packet, const pipe_ctx* pipe) {
  const dc_stream_state* stream = pipe->stream;
  const dc_crtc_timing& timing = stream->timing;

  dc_color_space color_space = stream->output_color_space;
  // The fallback has to come before the colorimetry and quantisation choices, since both read the
  // resolved value. An unknown space on an RGB stream is thus treated as sRGB, and with qs_bit set
  // it is reported as full range.
  if (color_space == COLOR_SPACE_UNKNOWN)
    color_space = timing.pixel_encoding == PIXEL_ENCODING_RGB ? COLOR_SPACE_SRGB : COLOR_SPACE_YCBCR709;

  u8 colorimetry = COLORIMETRY_NO_DATA;
  u8 ext_colorimetry = 0;
  switch (color_space) {
    case COLOR_SPACE_YCBCR709:
    case COLOR_SPACE_YCBCR709_LIMITED: colorimetry = COLORIMETRY_ITU709; break;
    case COLOR_SPACE_YCBCR601:
    case COLOR_SPACE_YCBCR601_LIMITED: colorimetry = COLORIMETRY_ITU601; break;
    case COLOR_SPACE_BT2020_RGB_FULL:
    case COLOR_SPACE_BT2020_RGB_LIMITED:
    case COLOR_SPACE_BT2020_YCBCR:
      colorimetry = COLORIMETRY_EXTENDED;
      ext_colorimetry = EXT_COLORIMETRY_BT2020_RGB_YCBCR;
      break;
    case COLOR_SPACE_ADOBE_RGB:
      colorimetry = COLORIMETRY_EXTENDED;
      ext_colorimetry = EXT_COLORIMETRY_ADOBE_RGB;
      break;
    // Spaces not listed, sRGB among them, keep the "no data" code.
    default: break;
  }

  u8 rgb_quantization = RGB_QUANTIZATION_DEFAULT;
  // An explicit range is sent only when qs_bit is 1. Otherwise, and for spaces outside the four
  // RGB ones tested here, the default code stays.
  if (stream->qs_bit == 1) {
    if (color_space == COLOR_SPACE_SRGB || color_space == COLOR_SPACE_BT2020_RGB_FULL)
      rgb_quantization = RGB_QUANTIZATION_FULL;
    else if (color_space == COLOR_SPACE_SRGB_LIMITED || color_space == COLOR_SPACE_BT2020_RGB_LIMITED)
      rgb_quantization = RGB_QUANTIZATION_LIMITED;
  }

  // The enumerator's value goes out unchanged in bits 5:4 of byte 2, just below colorimetry. Other
  // ratios are sent as 0, so that a larger value cannot spill into the neighbouring bits.
  const u8 picture_aspect =
      (timing.aspect_ratio == ASPECT_RATIO_4_3 || timing.aspect_ratio == ASPECT_RATIO_16_9) ? static_cast<u8>(timing.aspect_ratio) : 0;

  // Kept as u32 so the version test below sees the full number. On a 3D timing, hdmi_vic 1 to 4
  // replaces it, e.g. 1 gives 95; other hdmi_vic values leave timing.vic in place.
  u32 vic = timing.vic;
  if (timing.timing_3d_format != TIMING_3D_FORMAT_NONE) {
    switch (timing.hdmi_vic) {
      case 1: vic = 95; break;
      case 2: vic = 94; break;
      case 3: vic = 93; break;
      case 4: vic = 98; break;
      default: break;
    }
  }

  u8 version = AVI_INFOFRAME_VERSION;
  u8 length = AVI_INFOFRAME_LENGTH;
  // Codes from 128 up need the eighth bit of the VIC byte, which version 2 of the frame does not
  // offer. The test must follow the 3D replacement, because that can change the code.
  if (vic >= 128) version = 3;
  if (colorimetry == COLORIMETRY_EXTENDED && ext_colorimetry == EXT_COLORIMETRY_ADDITIONAL) {
    version = 4;
    length = 14;
  }

  u8 sb[32] = {};
  // The encoding code sits from bit 5 up and the rest is the same for every stream: RGB gives
  // 0x1E, YCbCr 4:4:4 gives 0x5E.
  sb[1] = static_cast<u8>((avi_y_bits(timing.pixel_encoding) << 5) | (1u << 4) | (3u << 2) | 2u);
  sb[2] = static_cast<u8>((colorimetry << 6) | (picture_aspect << 4) | 8u);
  sb[3] = static_cast<u8>((1u << 7) | (ext_colorimetry << 4) | (rgb_quantization << 2));
  sb[4] = static_cast<u8>(vic & 0xFF);
  sb[5] = 0;
  // Four 16-bit bar values fill bytes 6 to 13, ending exactly at the 13-byte length, so all of
  // them are covered by the checksum.
  put_le16(&sb[6], timing.v_border_top);
  put_le16(&sb[8], timing.v_total - timing.v_border_bottom + 1);
  put_le16(&sb[10], timing.h_border_left);
  put_le16(&sb[12], timing.h_total - timing.h_border_right + 1);

  // The checksum makes header, payload and sb[0] add up to 0 modulo 256. A sum of 300 leaves 44,
  // so sb[0] is 212 and the total is 512. When the remainder is 0, the cast wraps 256 to 0. Any
  // change to the type, version, length or payload must therefore happen before this point.
  u32 sum = AVI_INFOFRAME_TYPE + version + length;
  for (u32 i = 1; i <= length; ++i) sum += sb[i];
  sb[0] = static_cast<u8>(256 - (sum % 256));

  info_packet->hb0 = AVI_INFOFRAME_TYPE;
  info_packet->hb1 = version;
  info_packet->hb2 = length;
  info_packet->hb3 = 0;
  memcpy(info_packet->sb, sb, sizeof(sb));
  info_packet->valid = true;
}

// An invalid source leaves the destination untouched, including its valid flag, so the caller must
// clear that flag first.
void copy_if_valid(dc_info_packet* dst, const dc_info_packet& src) {
  if (src.valid) *dst = src;
}

}  // namespace

// With no pipe or no stream it returns before touching anything, so flags from an earlier build
// remain.
void resource_build_info_frame(pipe_ctx* pipe_ctx) {
  if (!pipe_ctx || !pipe_ctx->stream) return;
  const dc_stream_state* stream = pipe_ctx->stream;
  encoder_info_frame* info = &pipe_ctx->stream_res.encoder_info_frame;

  // The record lives in the pipe and outlasts a call. Without this reset, a pipe going from HDMI
  // to DisplayPort would still have its old AVI packet marked valid. Only the flags are cleared;
  // stale payload bytes may remain behind them.
  info->avi.valid = false;
  info->gamut.valid = false;
  info->vendor.valid = false;
  info->spd.valid = false;
  info->hdrsmd.valid = false;
  info->vsc.valid = false;

  if (dc_is_hdmi_signal(stream->signal)) {
    set_avi_info_frame(&info->avi, pipe_ctx);
    copy_if_valid(&info->vendor, stream->vsp_infopacket);
    copy_if_valid(&info->spd, stream->vrr_infopacket);
    // When the stream uses dynamic metadata, the static HDR packet is held back and hdrsmd stays
    // invalid.
    if (!stream->use_dynamic_meta) copy_if_valid(&info->hdrsmd, stream->hdr_static_metadata);
  } else if (dc_is_dp_signal(stream->signal)) {
    copy_if_valid(&info->vsc, stream->vsc_infopacket);
    copy_if_valid(&info->spd, stream->vrr_infopacket);
    if (!stream->use_dynamic_meta) copy_if_valid(&info->hdrsmd, stream->hdr_static_metadata);
  }
}

// --- Bit-depth reduction -------------------------------------------------------------

namespace {

// The dither options, by value.
enum : u32 {
  // These numbers are compared directly with stream->dither_option, so they must stay in step with
  // the values stored there.
  DITHER_FM6 = 2,
  DITHER_FM8 = 3,
  DITHER_FM10 = 4,
  DITHER_SPATIAL6_FRAME_RANDOM = 5,
  DITHER_SPATIAL8_FRAME_RANDOM = 6,
  DITHER_SPATIAL10_FRAME_RANDOM = 7,
  DITHER_SPATIAL6 = 8,
  DITHER_SPATIAL8 = 9,
  DITHER_SPATIAL10 = 10,
  DITHER_TRUN6 = 11,
  DITHER_TRUN8 = 12,
  DITHER_TRUN10 = 13,
  DITHER_TRUN10_SPATIAL8 = 14,
  DITHER_TRUN10_SPATIAL6 = 15,
  DITHER_TRUN10_FM8 = 16,
  DITHER_TRUN10_FM6 = 17,
  DITHER_TRUN10_SPATIAL8_FM6 = 18,
  DITHER_SPATIAL10_FM8 = 19,
  DITHER_SPATIAL10_FM6 = 20,
  DITHER_TRUN8_SPATIAL6 = 21,
  DITHER_TRUN8_FM6 = 22,
  DITHER_SPATIAL8_FM6 = 23,
};

// Depth codes of truncation, spatial dither and frame modulation.
constexpr u32 DEPTH_6 = 0;
constexpr u32 DEPTH_8 = 1;
constexpr u32 DEPTH_10 = 2;

// One row of the option table: each stage's depth code, or -1 when off.
struct dither_row {
  // Off needs a negative value because 0 is a real depth code, DEPTH_6.
  int truncate;
  bool truncate_rounding;
  int spatial;
  int frame_modulation;
};

// An option without a case returns a row with all stages off.
dither_row dither_row_of(u32 option) {
  dither_row r = {-1, false, -1, -1};
  switch (option) {
    case DITHER_TRUN6: r.truncate = DEPTH_6; break;
    case DITHER_TRUN8: r.truncate = DEPTH_8; break;
    case DITHER_TRUN8_SPATIAL6: r.truncate = DEPTH_8; r.spatial = DEPTH_6; break;
    case DITHER_TRUN8_FM6: r.truncate = DEPTH_8; r.frame_modulation = DEPTH_6; break;
    case DITHER_TRUN10: r.truncate = DEPTH_10; break;
    case DITHER_TRUN10_SPATIAL8: r.truncate = DEPTH_10; r.spatial = DEPTH_8; break;
    case DITHER_TRUN10_SPATIAL6: r.truncate = DEPTH_10; r.spatial = DEPTH_6; break;
    case DITHER_TRUN10_FM8: r.truncate = DEPTH_10; r.frame_modulation = DEPTH_8; break;
    case DITHER_TRUN10_FM6: r.truncate = DEPTH_10; r.frame_modulation = DEPTH_6; break;
    case DITHER_TRUN10_SPATIAL8_FM6:
      r.truncate = DEPTH_10;
      r.spatial = DEPTH_8;
      r.frame_modulation = DEPTH_6;
      break;
    // Of the options that name a single stage, the 6-bit frame modulation and spatial ones also
    // truncate to 10 bits with rounding first; their 8 and 10-bit counterparts leave truncation
    // off.
    case DITHER_FM6: r.truncate = DEPTH_10; r.truncate_rounding = true; r.frame_modulation = DEPTH_6; break;
    // The frame-random variants share a row with the plain ones. The difference is made later,
    // when FRAME_RANDOM is derived from the option itself.
    case DITHER_SPATIAL6_FRAME_RANDOM:
    case DITHER_SPATIAL6: r.truncate = DEPTH_10; r.truncate_rounding = true; r.spatial = DEPTH_6; break;
    case DITHER_SPATIAL8_FRAME_RANDOM:
    case DITHER_SPATIAL8: r.spatial = DEPTH_8; break;
    case DITHER_SPATIAL8_FM6: r.spatial = DEPTH_8; r.frame_modulation = DEPTH_6; break;
    case DITHER_SPATIAL10_FRAME_RANDOM:
    case DITHER_SPATIAL10: r.spatial = DEPTH_10; break;
    case DITHER_SPATIAL10_FM8: r.spatial = DEPTH_10; r.frame_modulation = DEPTH_8; break;
    case DITHER_SPATIAL10_FM6: r.spatial = DEPTH_10; r.frame_modulation = DEPTH_6; break;
    case DITHER_FM8: r.frame_modulation = DEPTH_8; break;
    case DITHER_FM10: r.frame_modulation = DEPTH_10; break;
    default: break;
  }
  return r;
}

}  // namespace

// The record is zeroed before the stream is checked, so a null stream or a disabled option yields
// a record with every stage off.
void resource_build_bit_depth_reduction_params(dc_stream_state* stream, bit_depth_reduction_params* fmt_bit_depth) {
  if (!fmt_bit_depth) return;
  memset(fmt_bit_depth, 0, sizeof(*fmt_bit_depth));
  if (!stream) return;

  u32 option = stream->dither_option;
  // The default follows the display's colour depth. An 8-bit RGB stream resolves to
  // DITHER_SPATIAL8, giving spatial dither at depth code 1, RGB_RANDOM 1, FRAME_RANDOM 0 and no
  // truncation. Depths other than 6, 8 and 10 bits get no reduction.
  if (option == DITHER_OPTION_DEFAULT) {
    switch (stream->timing.display_color_depth) {
      case COLOR_DEPTH_666: option = DITHER_SPATIAL6; break;
      case COLOR_DEPTH_888: option = DITHER_SPATIAL8; break;
      case COLOR_DEPTH_101010: option = DITHER_SPATIAL10; break;
      default: option = DITHER_OPTION_DISABLE; break;
    }
  }
  if (option == DITHER_OPTION_DISABLE) return;

  const dither_row row = dither_row_of(option);
  // The three stages are independent, so a combined option such as DITHER_TRUN10_SPATIAL8_FM6
  // passes through all three blocks.
  if (row.truncate >= 0) {
    fmt_bit_depth->flags.TRUNCATE_ENABLED = 1;
    fmt_bit_depth->flags.TRUNCATE_DEPTH = static_cast<u32>(row.truncate);
    fmt_bit_depth->flags.TRUNCATE_MODE = row.truncate_rounding ? 1 : 0;
  }
  if (row.spatial >= 0) {
    fmt_bit_depth->flags.SPATIAL_DITHER_ENABLED = 1;
    fmt_bit_depth->flags.SPATIAL_DITHER_DEPTH = static_cast<u32>(row.spatial);
    fmt_bit_depth->flags.HIGHPASS_RANDOM = 1;
    fmt_bit_depth->flags.RGB_RANDOM = stream->timing.pixel_encoding == PIXEL_ENCODING_RGB ? 1 : 0;
  }
  if (row.frame_modulation >= 0) {
    fmt_bit_depth->flags.FRAME_MODULATION_ENABLED = 1;
    fmt_bit_depth->flags.FRAME_MODULATION_DEPTH = static_cast<u32>(row.frame_modulation);
  }
  // This tests the resolved option, so a default that became plain spatial dither also gets 0.
  // Everything else that reaches this line gets 1, even options without a spatial stage.
  fmt_bit_depth->flags.FRAME_RANDOM =
      (option == DITHER_SPATIAL6 || option == DITHER_SPATIAL8 || option == DITHER_SPATIAL10) ? 0 : 1;
  fmt_bit_depth->pixel_encoding = stream->timing.pixel_encoding;
}

}  // namespace orv
