// DRM mode to Display Core timing, stream scaling rectangles and the HDR
// static-metadata packet.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_display_info.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/kernel/list.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/string_helpers.h"
#include "include/video/hdmi.h"

namespace orv {

namespace {

// HDMI YCbCr 4:2:0 deep-colour bits of the sink.
constexpr u8 DM_Y420_DC_30 = 0x1;
constexpr u8 DM_Y420_DC_36 = 0x2;
constexpr u8 DM_Y420_DC_48 = 0x4;

// Above 27.03 MHz a YCbCr stream is HD and uses BT.709.
constexpr u32 DM_BT709_MIN_PIX_CLK_100HZ = 270300;

// The packed Dynamic Range and Mastering InfoFrame: 4 header bytes
// (type, version, length, checksum) and 26 payload bytes.
constexpr size_t DM_HDR_INFOFRAME_SIZE = 30;
constexpr u8 DM_HDR_PAYLOAD_LENGTH = 0x1A;

// Any encoding outside the three YCbCr cases, RGB included, takes the default and gets sRGB. A
// clock of exactly 270300 still counts as BT.601, because the comparison is strict. Y_ONLY selects
// the limited variant of either space.
dc_color_space get_output_color_space(const dc_crtc_timing* timing) {
  switch (timing->pixel_encoding) {
    case PIXEL_ENCODING_YCBCR422:
    case PIXEL_ENCODING_YCBCR444:
    case PIXEL_ENCODING_YCBCR420:
      if (timing->pix_clk_100hz > DM_BT709_MIN_PIX_CLK_100HZ)
        return timing->flags.Y_ONLY ? COLOR_SPACE_YCBCR709_LIMITED : COLOR_SPACE_YCBCR709;
      return timing->flags.Y_ONLY ? COLOR_SPACE_YCBCR601_LIMITED : COLOR_SPACE_YCBCR601;
    default:
      return COLOR_SPACE_SRGB;
  }
}

}  // namespace

// Starts from the depth the sink advertises, lowers it to requested_bpc and maps the bit count to
// the colour-depth enum. A count without a case, such as 9, gives COLOR_DEPTH_UNDEFINED, which
// dm_fit_hdmi_color_depth then refuses.
u32 dm_color_depth_from_display_info(const drm_connector* connector, bool is_y420, int requested_bpc) {
  const drm_display_info* info = &connector->display_info;
  u32 bpc;

  if (is_y420) {
    bpc = 8;
    // The flags are tested from the deepest down, so a sink that sets several gets the largest.
    // With none set the depth stays at 8.
    if (info->hdmi.y420_dc_modes & DM_Y420_DC_48)
      bpc = 16;
    else if (info->hdmi.y420_dc_modes & DM_Y420_DC_36)
      bpc = 12;
    else if (info->hdmi.y420_dc_modes & DM_Y420_DC_30)
      bpc = 10;
  } else {
    bpc = info->bpc ? info->bpc : 8;
  }

  // Zero or a negative value means no limit. A limit can only lower the depth: a 12-bit sink with
  // a request of 11 becomes 11 and then 10, while a request of 16 leaves it at 12. Without a limit
  // the sink's own value is not rounded.
  if (requested_bpc > 0) {
    if (static_cast<u32>(requested_bpc) < bpc) bpc = static_cast<u32>(requested_bpc);
    bpc &= ~1u;  // even depths only
  }

  switch (bpc) {
    case 0: return COLOR_DEPTH_888;  // the sink does not say: 8 bits
    case 6: return COLOR_DEPTH_666;
    case 8: return COLOR_DEPTH_888;
    case 10: return COLOR_DEPTH_101010;
    case 12: return COLOR_DEPTH_121212;
    case 14: return COLOR_DEPTH_141414;
    case 16: return COLOR_DEPTH_161616;
    default: return COLOR_DEPTH_UNDEFINED;
  }
}

// Starts at the timing's current depth and steps down until the TMDS clock fits the sink. For
// 594000 kHz RGB at 10 bits and a 600000 kHz limit, 742500 is too high, but 8 bits needs 594000
// and is stored. The timing is written only on success. The search ends with false at the first
// depth that has no case below, and the countdown relies on the enum values rising with depth.
bool dm_fit_hdmi_color_depth(dc_crtc_timing* timing, const drm_display_info* info) {
  u32 depth = timing->display_color_depth;
  do {
    // The clock goes from units of 100 Hz to kHz, the unit of max_tmds_clock. YCbCr 4:2:0 needs
    // half the TMDS clock at the same pixel rate.
    u32 clock = timing->pix_clk_100hz / 10;
    if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420) clock /= 2;
    switch (depth) {
      case COLOR_DEPTH_888: break;
      // The TMDS clock grows with the bits per pixel relative to 24. Multiplying before dividing
      // keeps the integer result from collapsing to a factor of 1.
      case COLOR_DEPTH_101010: clock = clock * 30 / 24; break;
      case COLOR_DEPTH_121212: clock = clock * 36 / 24; break;
      case COLOR_DEPTH_161616: clock = clock * 48 / 24; break;
      default: return false;  // 6, 14 bits or undefined: no TMDS rate for it
    }
    // The sign is checked before the cast, since a negative limit would otherwise turn into a huge
    // unsigned one and let every clock pass.
    if (info->max_tmds_clock >= 0 && clock <= static_cast<u32>(info->max_tmds_clock)) {
      timing->display_color_depth = static_cast<dc_color_depth>(depth);
      return true;
    }
  } while (--depth > COLOR_DEPTH_666);
  return false;
}

// Picks the mode with the preferred mode's resolution and the highest refresh rate. When the
// connector provides zuvedaza_vid_base, the result is copied there, and later calls return that
// copy without looking at the lists for as long as its clock is non-zero. Otherwise the result
// points into a connector mode list and lives only as long as that entry. Null means there was no
// mode to start from.
const drm_display_mode* dm_find_highest_refresh_mode(const dm_timing_connector* connector, bool use_probed_modes) {
  drm_display_mode* cache = connector->zuvedaza_vid_base;
  if (cache && cache->clock) return cache;

  drm_connector* base = connector->base;
  list_head* list = use_probed_modes ? &base->probed_modes : &base->modes;

  drm_display_mode* m_pref = nullptr;
  drm_display_mode* m;
  list_for_each_entry(m, list, head) {
    if (m->type & DRM_MODE_TYPE_PREFERRED) {
      m_pref = m;
      break;
    }
  }
  // Without a mode marked preferred, the first entry of the connector's modes list sets the
  // resolution to search for.
  if (!m_pref) {
    m_pref = list_first_entry_or_null(&base->modes, drm_display_mode, head);
    if (!m_pref) {
      DRM_DEBUG_DRIVER("No preferred mode found in EDID\n");
      return nullptr;
    }
  }

  u16 highest_refresh = static_cast<u16>(drm_mode_vrefresh(m_pref));
  // Only a strictly higher rate replaces the choice, so the earlier entry wins a tie. Changing
  // m_pref inside the loop is harmless because the replacement has the same resolution.
  list_for_each_entry(m, list, head) {
    if (m->h_display != m_pref->h_display || m->v_display != m_pref->v_display) continue;
    const u16 refresh = static_cast<u16>(drm_mode_vrefresh(m));
    if (refresh > highest_refresh) {
      highest_refresh = refresh;
      m_pref = m;
    }
  }

  if (!cache) return m_pref;
  drm_mode_copy(cache, m_pref);
  return cache;
}

// Tells whether the mode is the highest-refresh mode with only its vertical blanking moved. With a
// base of sync 1084 to 1089 and total 1125, a mode of sync 1309 to 1314 and total 1350 matches:
// all three differ by -225. At the same pixel clock, 144 Hz then becomes 120 Hz. The base mode
// itself also matches, with a difference of 0. The lookup may fill the connector's cached mode.
bool dm_is_zuvedaza_video_mode(const drm_display_mode* mode, const dm_timing_connector* connector) {
  const drm_display_mode* high_mode = dm_find_highest_refresh_mode(connector, false);
  if (!high_mode || !mode) return false;
  if (high_mode->clock == 0 || high_mode->clock != mode->clock) return false;
  if (high_mode->h_display != mode->h_display || high_mode->h_sync_start != mode->h_sync_start ||
      high_mode->h_sync_end != mode->h_sync_end || high_mode->h_total != mode->h_total ||
      high_mode->h_skew != mode->h_skew || high_mode->v_display != mode->v_display ||
      high_mode->v_scan != mode->v_scan)
    return false;

  // Only the vertical front porch may be longer: sync start, sync end and
  // total move by the same number of lines.
  const int timing_diff = static_cast<int>(high_mode->v_total) - static_cast<int>(mode->v_total);
  return static_cast<int>(high_mode->v_sync_start) - static_cast<int>(mode->v_sync_start) == timing_diff &&
         static_cast<int>(high_mode->v_sync_end) - static_cast<int>(mode->v_sync_end) == timing_diff;
}

// The stream's signal must be set before the call, as the HDMI choices depend on it. The steps
// build on each other: the encoding decides the depth, both and the pixel clock decide the TMDS
// fit, and the fit may still change the encoding.
void dm_fill_stream_timing_from_mode(dc_stream_state* stream, const drm_display_mode* mode,
                                     const dm_timing_connector* connector,
                                     [[maybe_unused]] const drm_connector_state* con_state,
                                     const dc_stream_state* old_stream, int requested_bpc) {
  dc_crtc_timing* timing = &stream->timing;
  const drm_connector* base = connector->base;
  const drm_display_info* info = &base->display_info;
  const bool hdmi = stream->signal == SIGNAL_TYPE_HDMI_TYPE_A;

  timing->h_border_left = 0;
  timing->h_border_right = 0;
  timing->v_border_top = 0;
  timing->v_border_bottom = 0;

  // The order sets the priority. A mode the sink takes only as 4:2:0 must win over 4:4:4 on HDMI;
  // a mode that merely allows 4:2:0 uses it only when the connector forces it, whatever the
  // signal.
  if (drm_mode_is_420_only(info, mode) && hdmi)
    timing->pixel_encoding = PIXEL_ENCODING_YCBCR420;
  else if (drm_mode_is_420_also(info, mode) && connector->force_yuv420_output)
    timing->pixel_encoding = PIXEL_ENCODING_YCBCR420;
  else if ((info->color_formats & DRM_COLOR_FORMAT_YCBCR444) && hdmi)
    timing->pixel_encoding = PIXEL_ENCODING_YCBCR444;
  else
    timing->pixel_encoding = PIXEL_ENCODING_RGB;

  timing->timing_3d_format = TIMING_3D_FORMAT_NONE;
  timing->display_color_depth = static_cast<dc_color_depth>(
      dm_color_depth_from_display_info(base, timing->pixel_encoding == PIXEL_ENCODING_YCBCR420, requested_bpc));
  timing->scan_type = SCANNING_TYPE_NODATA;
  timing->hdmi_vic = 0;

  // An old stream hands on its video code and sync polarities instead of those of the mode. On
  // HDMI the video code is replaced again below by the one from the AVI infoframe.
  if (old_stream) {
    timing->vic = old_stream->timing.vic;
    timing->flags.HSYNC_POSITIVE_POLARITY = old_stream->timing.flags.HSYNC_POSITIVE_POLARITY;
    timing->flags.VSYNC_POSITIVE_POLARITY = old_stream->timing.flags.VSYNC_POSITIVE_POLARITY;
  } else {
    timing->vic = drm_mode_cea_vic(mode);
    timing->flags.HSYNC_POSITIVE_POLARITY = (mode->flags & DRM_MODE_FLAG_PHSYNC) ? 1 : 0;
    timing->flags.VSYNC_POSITIVE_POLARITY = (mode->flags & DRM_MODE_FLAG_PVSYNC) ? 1 : 0;
  }

  if (hdmi) {
    // Both frames start zeroed and the helpers' results are ignored, so a helper that fills
    // nothing in leaves the code at 0.
    hdmi_avi_infoframe avi_frame{};
    hdmi_vendor_infoframe hv_frame{};
    (void)drm_edid_avi_infoframe_from_mode(&avi_frame, base, mode);
    timing->vic = avi_frame.video_code;
    (void)drm_edid_hdmi_vendor_infoframe_from_mode(&hv_frame, base, mode);
    timing->hdmi_vic = hv_frame.vic;
  }

  // Both branches derive the same values from different fields of the mode. With display 1920,
  // sync 2008 to 2052, the front porch is 88 and the sync width 44. The clock goes from kHz to
  // units of 100 Hz, so 148500 becomes 1485000.
  if (dm_is_zuvedaza_video_mode(mode, connector)) {
    timing->h_addressable = mode->h_display;
    timing->h_total = mode->h_total;
    timing->h_sync_width = mode->h_sync_end - mode->h_sync_start;
    timing->h_front_porch = mode->h_sync_start - mode->h_display;
    timing->v_total = mode->v_total;
    timing->v_addressable = mode->v_display;
    timing->v_front_porch = mode->v_sync_start - mode->v_display;
    timing->v_sync_width = mode->v_sync_end - mode->v_sync_start;
    timing->pix_clk_100hz = static_cast<u32>(mode->clock) * 10;
  } else {
    // The crtc_ fields carry the timing adjusted for the hardware and must have been filled in
    // before this call.
    timing->h_addressable = mode->crtc_h_display;
    timing->h_total = mode->crtc_h_total;
    timing->h_sync_width = mode->crtc_h_sync_end - mode->crtc_h_sync_start;
    timing->h_front_porch = mode->crtc_h_sync_start - mode->crtc_h_display;
    timing->v_total = mode->crtc_v_total;
    timing->v_addressable = mode->crtc_v_display;
    timing->v_front_porch = mode->crtc_v_sync_start - mode->crtc_v_display;
    timing->v_sync_width = mode->crtc_v_sync_end - mode->crtc_v_sync_start;
    timing->pix_clk_100hz = static_cast<u32>(mode->crtc_clock) * 10;
  }

  timing->aspect_ratio = static_cast<dc_aspect_ratio>(mode->picture_aspect);
  if (stream->out_transfer_func) {
    stream->out_transfer_func->type = TF_TYPE_PREDEFINED;
    stream->out_transfer_func->tf = TRANSFER_FUNCTION_SRGB;
  }

  // A failed fit leaves the depth untouched, so the second attempt starts from the same depth with
  // half the clock. With a 300000 kHz limit, 594000 kHz RGB at 8 bits fails, but 4:2:0 needs
  // 297000 and fits. If that fails too, the stream stays at 4:2:0 with its depth unchanged.
  if (hdmi && !dm_fit_hdmi_color_depth(timing, info) && drm_mode_is_420_also(info, mode) &&
      timing->pixel_encoding != PIXEL_ENCODING_YCBCR420) {
    timing->pixel_encoding = PIXEL_ENCODING_YCBCR420;
    (void)dm_fit_hdmi_color_depth(timing, info);
  }

  // This comes last because it reads the final encoding, which the fallback above may have changed
  // from RGB to YCbCr.
  stream->output_color_space = get_output_color_space(timing);
}

// Sets the stream's source to the mode's size and its destination within the addressable output,
// so the timing must be filled in first. A null mode leaves the stream alone; a null dm_state, or
// a scaling value not handled below, stretches the source over the full output.
void dm_update_stream_scaling(const drm_display_mode* mode, const dm_timing_scaling* dm_state,
                              dc_stream_state* stream) {
  if (!mode) return;

  rect src = {0, 0, mode->h_display, mode->v_display};
  rect dst = {0, 0, static_cast<int>(stream->timing.h_addressable), static_cast<int>(stream->timing.v_addressable)};

  // A source without pixels keeps the full output (the aspect
  // computation would divide by its size).
  if (dm_state && src.width > 0 && src.height > 0) {
    if (dm_state->scaling == DRM_MODE_SCALE_ASPECT || dm_state->scaling == DRM_MODE_SCALE_NONE) {
      // Cross-multiplying compares the aspect ratios without division. For 1024x768 on 1920x1080,
      // 1105920 is less than 1474560, so the width shrinks to 1440 and the height stays 1080;
      // centring then gives x = 240.
      if (src.width * dst.height < src.height * dst.width)
        dst.width = src.width * dst.height / src.height;
      else
        dst.height = src.height * dst.width / src.width;
    } else if (dm_state->scaling == DRM_MODE_SCALE_CENTER) {
      dst = src;
    }

    dst.x = (static_cast<int>(stream->timing.h_addressable) - dst.width) / 2;
    dst.y = (static_cast<int>(stream->timing.v_addressable) - dst.height) / 2;

    // The borders are totals for both sides: a horizontal border of 40 moves x by 20 and takes 40
    // off the width, which keeps the picture centred. This must follow the centring, which
    // overwrites x and y.
    if (dm_state->underscan_enable) {
      dst.x += dm_state->underscan_hborder / 2;
      dst.y += dm_state->underscan_vborder / 2;
      dst.width -= dm_state->underscan_hborder;
      dst.height -= dm_state->underscan_vborder;
    }
  }

  stream->src = src;
  stream->dst = dst;
  DRM_DEBUG_KMS("Destination Rectangle x:%d  y:%d  width:%d  height:%d\n", dst.x, dst.y, dst.width, dst.height);
}

// Clears the packet first, so an early return leaves it with valid unset. No metadata counts as
// success with an invalid packet; errors from the helpers are passed on, and an unexpected length
// or connector type gives -22.
int fill_hdr_info_packet(const drm_connector_state* state, dc_info_packet* out) {
  memset(out, 0, sizeof(*out));
  if (!state->hdr_output_metadata) return 0;

  hdmi_drm_infoframe frame;
  int ret = drm_edid_hdr_infoframe_from_state(&frame, state);
  if (ret) return ret;

  u8 buf[DM_HDR_INFOFRAME_SIZE];
  const ssize_t len = hdmi_drm_infoframe_pack_only(&frame, buf, sizeof(buf));
  if (len < 0) return static_cast<int>(len);
  // The copies below read a fixed 26 bytes from buf[4], so a shorter pack would put uninitialised
  // stack bytes into the packet.
  if (len != static_cast<ssize_t>(DM_HDR_INFOFRAME_SIZE)) return -22;

  switch (state->connector->connector_type) {
    case DRM_MODE_CONNECTOR_HDMIA:
      out->hb0 = 0x87;  // Dynamic Range and Mastering InfoFrame
      out->hb1 = 0x01;  // version
      out->hb2 = DM_HDR_PAYLOAD_LENGTH;
      out->sb[0] = buf[3];  // checksum
      memcpy(&out->sb[1], &buf[4], DM_HDR_PAYLOAD_LENGTH);
      break;
    case DRM_MODE_CONNECTOR_DisplayPort:
    case DRM_MODE_CONNECTOR_eDP:
      out->hb0 = 0x00;       // secondary-data packet id
      out->hb1 = 0x87;       // carries the InfoFrame of that type
      // The payload is the two bytes in sb[0] and sb[1] plus the 26 copied ones, 28 in all, within
      // the 30 announced here; the rest stay zero. The InfoFrame checksum in buf[3] is not carried
      // over in this layout.
      out->hb2 = 0x1D;       // payload bytes minus one
      // The version sits in the upper six bits of the byte, giving 0x4C.
      out->hb3 = 0x13 << 2;  // SDP version
      out->sb[0] = 0x01;     // InfoFrame version
      out->sb[1] = DM_HDR_PAYLOAD_LENGTH;
      memcpy(&out->sb[2], &buf[4], DM_HDR_PAYLOAD_LENGTH);
      break;
    default:
      return -22;
  }

  out->valid = true;
  print_hex_dump(KERN_DEBUG, "HDR SB:", DUMP_PREFIX_NONE, 16, 1, out->sb, sizeof(out->sb), false);
  return 0;
}

}  // namespace orv
