// VSC SDP and HDMI vendor-specific InfoFrame of a stream.
#include "drivers/gpu/drm/dov/display/modules/inc/mod_info_packet.h"

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// VSC SDP stereo interface method codes (payload byte 0).
constexpr u8 VSC_STEREO_NONE = 0;
constexpr u8 VSC_STEREO_FRAME_SEQUENTIAL = 1;
constexpr u8 VSC_STEREO_STACKED_FRAME = 2;
constexpr u8 VSC_STEREO_SIDE_BY_SIDE = 4;

// HDMI IEEE OUI, least significant byte first.
constexpr u8 HDMI_IEEE_OUI[3] = {0x03, 0x0C, 0x00};

// Folds the timing formats into three layouts. A format outside the list gives VSC_STEREO_NONE,
// even when the caller has already decided that the stream is stereo.
u8 vsc_stereo_code(dc_timing_3d_format format) {
  switch (format) {
    case TIMING_3D_FORMAT_INBAND_FA:
    case TIMING_3D_FORMAT_DP_HDMI_INBAND_FA:
      return VSC_STEREO_FRAME_SEQUENTIAL;
    case TIMING_3D_FORMAT_HW_FRAME_PACKING:
    case TIMING_3D_FORMAT_SW_FRAME_PACKING:
    case TIMING_3D_FORMAT_TOP_AND_BOTTOM:
    case TIMING_3D_FORMAT_TB_SW_PACKED:
      return VSC_STEREO_STACKED_FRAME;
    case TIMING_3D_FORMAT_SIDE_BY_SIDE:
    case TIMING_3D_FORMAT_SBS_SW_PACKED:
      return VSC_STEREO_SIDE_BY_SIDE;
    default:
      return VSC_STEREO_NONE;
  }
}

// A null link counts as one without PSR, so the VSC builder moves on to its stereo-only form.
bool link_supports_psr(const dc_link* link) {
  return link && link->psr_settings.psr_version != DC_PSR_VERSION_UNSUPPORTED;
}

// Payload byte 16 bits 7..4.
u8 vsc_pixel_encoding(dc_pixel_encoding encoding) {
  // The code comes back unshifted; build_vsc_colorimetry moves it into the high nibble. RGB and
  // unknown encodings share 0.
  switch (encoding) {
    case PIXEL_ENCODING_YCBCR422: return 2;
    case PIXEL_ENCODING_YCBCR444: return 1;
    case PIXEL_ENCODING_YCBCR420: return 3;
    default: return 0;
  }
}

// Payload byte 16 bits 3..0.
u8 vsc_colorimetry(dc_pixel_encoding encoding, dc_color_space cs) {
  // The encoding has to be tested first because one colour space has different codes under each:
  // Adobe RGB is 3 for RGB but 5 for YCbCr. A space that does not belong to the encoding, such as
  // BT.2020 YCbCr with RGB pixels, falls back to 0.
  if (encoding == PIXEL_ENCODING_RGB) {
    switch (cs) {
      case COLOR_SPACE_SRGB:
      case COLOR_SPACE_SRGB_LIMITED: return 0;
      case COLOR_SPACE_ADOBE_RGB: return 3;
      case COLOR_SPACE_BT2020_RGB_FULL:
      case COLOR_SPACE_BT2020_RGB_LIMITED: return 6;
      default: return 0;
    }
  }
  if (encoding == PIXEL_ENCODING_YCBCR422 || encoding == PIXEL_ENCODING_YCBCR444 ||
      encoding == PIXEL_ENCODING_YCBCR420) {
    switch (cs) {
      case COLOR_SPACE_YCBCR601: return 0;
      case COLOR_SPACE_YCBCR709: return 1;
      case COLOR_SPACE_ADOBE_RGB: return 5;
      case COLOR_SPACE_BT2020_YCBCR: return 7;
      default: return 0;
    }
  }
  return 0;
}

// Payload byte 17 bits 2..0.
u8 vsc_bit_depth(dc_color_depth depth) {
  switch (depth) {
    case COLOR_DEPTH_888: return 1;
    case COLOR_DEPTH_101010: return 2;
    case COLOR_DEPTH_121212: return 3;
    case COLOR_DEPTH_161616: return 4;
    default: return 0;
  }
}

// Revision 5 (0x13): the stream's pixel encoding and colorimetry travel in
// payload bytes 16 to 18.
void build_vsc_colorimetry(const dc_stream_state* stream, dc_info_packet* p) {
  const dc_pixel_encoding encoding = stream->timing.pixel_encoding;
  const dc_color_space cs = stream->output_color_space;

  p->hb0 = 0x00;
  p->hb1 = 0x07;
  p->hb2 = 0x05;
  // 0x13 is 19, the number of payload bytes from 0 to 18, so byte 18 is written below even though
  // it is zero.
  p->hb3 = 0x13;
  p->valid = true;

  // BT.2020 in YCbCr 4:2:0 gives (3 << 4) | 7 = 0x37.
  p->sb[16] = static_cast<u8>((vsc_pixel_encoding(encoding) << 4) | vsc_colorimetry(encoding, cs));

  const bool ycbcr = encoding == PIXEL_ENCODING_YCBCR422 || encoding == PIXEL_ENCODING_YCBCR444 ||
                     encoding == PIXEL_ENCODING_YCBCR420;
  // Bit 7 of byte 17 marks limited range. YCbCr sets it whatever the colour space, RGB only for
  // the two limited spaces; a 10-bit YCbCr stream thus gives 2 | 0x80 = 0x82.
  const bool limited = cs == COLOR_SPACE_SRGB_LIMITED || cs == COLOR_SPACE_BT2020_RGB_LIMITED || ycbcr;
  p->sb[17] = static_cast<u8>(vsc_bit_depth(stream->timing.display_color_depth) | (limited ? 0x80 : 0x00));
  p->sb[18] = 0;
}

}  // namespace

void mod_build_vsc_infopacket(const dc_stream_state* stream, dc_info_packet* info_packet) {
  // Both the timing and the view have to be 3D; a 3D timing shown with a 2D view is sent as 2D.
  const bool stereo = stream->timing.timing_3d_format != TIMING_3D_FORMAT_NONE &&
                      stream->view_format != VIEW_3D_FORMAT_NONE;
  const u8 stereo_code = stereo ? vsc_stereo_code(stream->timing.timing_3d_format) : VSC_STEREO_NONE;

  // Tested before PSR, so a stream with both gets the revision 5 header. Bytes 1 to 15 keep the
  // caller's values here, and so does byte 0 unless the stream is stereo.
  if (stream->use_vsc_sdp_for_colorimetry) {
    if (stereo) info_packet->sb[0] = stereo_code;
    build_vsc_colorimetry(stream, info_packet);
    return;
  }

  if (link_supports_psr(stream->link)) {
    // Revision 2: stereo and PSR, 28 payload bytes.
    info_packet->hb0 = 0x00;
    info_packet->hb1 = 0x07;
    info_packet->hb2 = 0x02;
    info_packet->hb3 = 0x08;
    // The clear has to come before the stereo code, which it would otherwise wipe from byte 0.
    memset(info_packet->sb, 0, 28);
    info_packet->valid = true;
    if (stereo) info_packet->sb[0] = stereo_code;
    return;
  }

  // A 2D stream that gets this far leaves the record untouched, including whatever valid flag the
  // caller had set.
  if (stereo) {
    // Revision 1: stereo only.
    info_packet->hb0 = 0x00;
    info_packet->hb1 = 0x07;
    info_packet->hb2 = 0x01;
    info_packet->hb3 = 0x01;
    info_packet->valid = true;
    info_packet->sb[0] = stereo_code;
  }
}

void mod_build_hf_vsif_infopacket(const dc_stream_state* stream, dc_info_packet* info_packet) {
  // Cleared first so that the early return below leaves an invalid packet rather than a stale one.
  info_packet->valid = false;

  dc_timing_3d_format format = stream->timing.timing_3d_format;
  // A 2D view overrides a 3D timing, which also lets such a stream qualify for the VIC form below.
  if (stream->view_format == VIEW_3D_FORMAT_NONE) format = TIMING_3D_FORMAT_NONE;

  // The 3D and VIC forms exclude each other because both use payload byte 5.
  const bool vic_mode = stream->timing.hdmi_vic != 0 && stream->timing.h_total >= 3840 &&
                        stream->timing.v_total >= 2160 && format == TIMING_3D_FORMAT_NONE;
  if (format == TIMING_3D_FORMAT_NONE && !vic_mode) return;

  info_packet->sb[1] = HDMI_IEEE_OUI[0];
  info_packet->sb[2] = HDMI_IEEE_OUI[1];
  info_packet->sb[3] = HDMI_IEEE_OUI[2];
  // Counts the payload bytes after the checksum: three of OUI, the format byte and byte 5.
  u8 length = 5;

  // HDMI video format: 3D (0x40) or an extended resolution (0x20).
  info_packet->sb[4] = format != TIMING_3D_FORMAT_NONE ? 0x40 : 0x20;

  switch (format) {
    case TIMING_3D_FORMAT_HW_FRAME_PACKING:
    case TIMING_3D_FORMAT_SW_FRAME_PACKING:
      info_packet->sb[5] = 0x00;
      break;
    case TIMING_3D_FORMAT_TOP_AND_BOTTOM:
    case TIMING_3D_FORMAT_TB_SW_PACKED:
      info_packet->sb[5] = 0x60;
      break;
    case TIMING_3D_FORMAT_SIDE_BY_SIDE:
    case TIMING_3D_FORMAT_SBS_SW_PACKED:
      info_packet->sb[5] = 0x80;
      length = 6;  // side by side (half) carries its extension byte
      break;
    default:
      break;
  }

  if (vic_mode) info_packet->sb[5] = static_cast<u8>(stream->timing.hdmi_vic);

  info_packet->hb0 = 0x81;  // vendor-specific InfoFrame
  info_packet->hb1 = 0x01;  // version
  info_packet->hb2 = length;

  // The checksum makes header, checksum and payload add up to 0 modulo 256. For VIC 1 the header
  // gives 0x87 and the payload 0x30, together 0xB7, so byte 0 becomes 0x49. It has to come last,
  // after each byte it covers.
  u8 sum = static_cast<u8>(info_packet->hb0 + info_packet->hb1 + info_packet->hb2);
  for (unsigned i = 1; i <= length; ++i) sum = static_cast<u8>(sum + info_packet->sb[i]);
  info_packet->sb[0] = static_cast<u8>(0x100 - sum);
  info_packet->valid = true;
}

}  // namespace orv
