// What the AVI, HDMI vendor and Dynamic Range and Mastering infoframes say,
// decided from a display mode, the sink's display information and the
// connector state's colour space, margins and HDR metadata.
#include "drivers/gpu/drm/drm_edid_internal.h"
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/video/hdmi.h"

namespace orv {

namespace {

// An HDMI 2.0 sink: SCDC or YCbCr 4:2:0.  Without a connector, assume one.
bool is_hdmi2_sink(const drm_connector* connector) {
  if (!connector) return true;
  return connector->display_info.hdmi.scdc.supported ||
         (connector->display_info.color_formats & DRM_COLOR_FORMAT_YCBCR420);
}

u8 drm_mode_hdmi_vic_of(const drm_connector* connector, const drm_display_mode* mode) {
  return drm_mode_hdmi_vic(connector, mode);
}

// A mode that has an HDMI VIC gets 0 here, so the AVI frame and the vendor frame do not both name
// it. A mode without a clock also gets 0.
u8 drm_mode_avi_vic(const drm_connector* connector, const drm_display_mode* mode) {
  if (drm_mode_hdmi_vic_of(connector, mode) || !mode->clock) return 0;
  u8 vic = drm_match_cea_mode(mode);
  // VICs above 64 are HDMI 2.0 ones.
  if (vic > 64 && !is_hdmi2_sink(connector)) return 0;
  return vic;
}

u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

}  // namespace

// Returns 0 or -22. The aspect checks fail after the frame has been initialised, so callers must
// go by the result and not by the frame's contents.
int drm_edid_avi_infoframe_from_mode(hdmi_avi_infoframe* frame, const drm_connector* connector,
                                     const drm_display_mode* mode) {
  if (!frame || !mode) return -22;
  hdmi_avi_infoframe_init(frame);
  if (mode->flags & DRM_MODE_FLAG_DBLCLK) frame->pixel_repeat = 1;

  // At most one of the two codes is non-zero, because drm_mode_avi_vic gives 0 where an HDMI VIC
  // exists.
  u8 vic = drm_mode_avi_vic(connector, mode);
  u8 hdmi_vic = drm_mode_hdmi_vic_of(connector, mode);

  frame->content_type = HDMI_CONTENT_TYPE_GRAPHICS;
  frame->itc = false;
  frame->picture_aspect = HDMI_PICTURE_ASPECT_NONE;

  // The mode's own aspect ratio comes first; the table entry fills in when the mode names none.
  hdmi_picture_aspect picture_aspect = mode->picture_aspect;
  if (picture_aspect == HDMI_PICTURE_ASPECT_NONE) {
    if (vic)
      picture_aspect = cea_mode_for_vic(vic)->picture_aspect;
    else if (hdmi_vic)
      picture_aspect = edid_4k_modes[hdmi_vic].picture_aspect;
  }
  // Aspects wider than 16:9 travel only in the VIC.
  if (picture_aspect > HDMI_PICTURE_ASPECT_16_9) {
    // The code is then the sole carrier of the ratio, so a mode whose ratio differs from its table
    // entry, or that has no code at all, is refused.
    if (vic) {
      if (picture_aspect != cea_mode_for_vic(vic)->picture_aspect) return -22;
    } else if (hdmi_vic) {
      if (picture_aspect != edid_4k_modes[hdmi_vic].picture_aspect) return -22;
    } else {
      return -22;
    }
    picture_aspect = HDMI_PICTURE_ASPECT_NONE;
  }
  frame->video_code = vic;
  frame->picture_aspect = picture_aspect;
  frame->active_aspect = HDMI_ACTIVE_ASPECT_PICTURE;
  frame->scan_mode = HDMI_SCAN_MODE_UNDERSCAN;
  return 0;
}

// A plain mode with neither HDMI VIC nor 3D layout still succeeds, with vic 0 and an invalid 3D
// structure.
int drm_edid_hdmi_vendor_infoframe_from_mode(hdmi_vendor_infoframe* frame, const drm_connector* connector,
                                             const drm_display_mode* mode) {
  if (!connector || !connector->display_info.has_hdmi_infoframe) return -22;
  if (!frame || !mode) return -22;
  int err = hdmi_vendor_infoframe_init(frame);
  if (err < 0) return err;
  // drm_mode_hdmi_vic gives 0 for a 3D mode, so the frame carries a VIC or a 3D structure but not
  // both.
  frame->vic = drm_mode_hdmi_vic(connector, mode);
  switch (mode->flags & DRM_MODE_FLAG_3D_MASK) {
    case DRM_MODE_FLAG_3D_FRAME_PACKING:
      frame->s3d_struct = HDMI_3D_STRUCTURE_FRAME_PACKING;
      break;
    case DRM_MODE_FLAG_3D_FIELD_ALTERNATIVE:
      frame->s3d_struct = HDMI_3D_STRUCTURE_FIELD_ALTERNATIVE;
      break;
    case DRM_MODE_FLAG_3D_LINE_ALTERNATIVE:
      frame->s3d_struct = HDMI_3D_STRUCTURE_LINE_ALTERNATIVE;
      break;
    case DRM_MODE_FLAG_3D_SIDE_BY_SIDE_FULL:
      frame->s3d_struct = HDMI_3D_STRUCTURE_SIDE_BY_SIDE_FULL;
      break;
    case DRM_MODE_FLAG_3D_L_DEPTH:
      frame->s3d_struct = HDMI_3D_STRUCTURE_L_DEPTH;
      break;
    case DRM_MODE_FLAG_3D_L_DEPTH_GFX_GFX_DEPTH:
      frame->s3d_struct = HDMI_3D_STRUCTURE_L_DEPTH_GFX_GFX_DEPTH;
      break;
    case DRM_MODE_FLAG_3D_TOP_AND_BOTTOM:
      frame->s3d_struct = HDMI_3D_STRUCTURE_TOP_AND_BOTTOM;
      break;
    case DRM_MODE_FLAG_3D_SIDE_BY_SIDE_HALF:
      frame->s3d_struct = HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF;
      break;
    default:
      frame->s3d_struct = HDMI_3D_STRUCTURE_INVALID;
      break;
  }
  return 0;
}

// The HDR output metadata blob: type word, EOTF, descriptor id, primaries,
// white point, mastering luminances, content light levels.
inline constexpr size_t kHdrOutputMetadataSize = 30;

int drm_edid_hdr_infoframe_from_state(hdmi_drm_infoframe* frame, const drm_connector_state* state) {
  if (!frame || !state || !state->hdr_output_metadata || !state->hdr_output_metadata->data || !state->connector)
    return -22;
  // The blob comes from a program: it must hold the whole record.
  if (state->hdr_output_metadata->length < kHdrOutputMetadataSize) return -22;
  const u8* md = static_cast<const u8*>(state->hdr_output_metadata->data);
  const drm_connector* connector = state->connector;
  u8 eotf = md[4];
  // The limit of 7 comes first and keeps the shift in range. With a sink mask of 0x05, EOTF 2
  // passes and EOTF 3 is refused.
  if (eotf > 7 || !(connector->hdr_sink_metadata.hdmi_type1.eotf & (1u << eotf))) {
    DRM_DEBUG_KMS("EOTF Not Supported\n");
    return -22;
  }
  int err = hdmi_drm_infoframe_init(frame);
  if (err < 0) return err;
  frame->eotf = static_cast<hdmi_eotf>(eotf);
  frame->metadata_type = static_cast<hdmi_metadata_type>(md[5]);
  // Four bytes per primary: the last, i = 2, has x at byte 14 and y at byte 16, just ahead of the
  // white point at 18.
  for (int i = 0; i < 3; i++) {
    frame->display_primaries[i].x = le16(md + 6 + 4 * i);
    frame->display_primaries[i].y = le16(md + 8 + 4 * i);
  }
  frame->white_point.x = le16(md + 18);
  frame->white_point.y = le16(md + 20);
  frame->max_display_mastering_luminance = le16(md + 22);
  frame->min_display_mastering_luminance = le16(md + 24);
  frame->max_cll = le16(md + 26);
  // The last field takes bytes 28 and 29, hence the minimum length of 30.
  frame->max_fall = le16(md + 28);
  return 0;
}

void drm_avi_infoframe_colorimetry(hdmi_avi_infoframe* frame, const drm_connector_state* state) {
  // Colour space -> colorimetry (bits 1-0) and extended colorimetry (4-2).
  static constexpr u8 kColorimetry[11] = {0x0, 0x1, 0x2, 0x3, 0x7, 0xb, 0xf, 0x13, 0x17, 0x1b, 0x1b};
  // The remainder keeps the index below 512, and the bounds test after it sends what lies past the
  // table to 0 in both fields. For space 4, the table's 0x7 splits into colorimetry 3 and extended
  // colorimetry 1.
  u32 space = state->colorspace % 512;
  u8 v = space < 11 ? kColorimetry[space] : 0;
  frame->colorimetry = static_cast<hdmi_colorimetry>(v & 3);
  frame->extended_colorimetry = static_cast<hdmi_extended_colorimetry>((v >> 2) & 7);
}

// An RGB range is stated outright when the sink lets it be selected or when it is the mode's
// default anyway; otherwise the field says default. Asking for full range on a CEA mode with VIC
// 16 and a sink without the choice gives default, as that mode's own range is limited.
void drm_avi_infoframe_quant_range(hdmi_avi_infoframe* frame, const drm_connector* connector,
                                   const drm_display_mode* mode, hdmi_quantization_range rgb_quant_range) {
  bool selectable = connector && connector->display_info.rgb_quant_range_selectable;
  if (selectable || rgb_quant_range == drm_default_rgb_quant_range(mode))
    frame->quantization_range = rgb_quant_range;
  else
    frame->quantization_range = HDMI_QUANTIZATION_RANGE_DEFAULT;
  // Full range needs both an HDMI 2.0 sink and an RGB range that is not limited. A null connector
  // counts as such a sink.
  if (!is_hdmi2_sink(connector) || rgb_quant_range == HDMI_QUANTIZATION_RANGE_LIMITED)
    frame->ycc_quantization_range = HDMI_YCC_QUANTIZATION_RANGE_LIMITED;
  else
    frame->ycc_quantization_range = HDMI_YCC_QUANTIZATION_RANGE_FULL;
}

void drm_avi_infoframe_bars(hdmi_avi_infoframe* frame, const drm_connector_state* state) {
  frame->top_bar = static_cast<u16>(state->tv.margins.top);
  frame->bottom_bar = static_cast<u16>(state->tv.margins.bottom);
  frame->left_bar = static_cast<u16>(state->tv.margins.left);
  frame->right_bar = static_cast<u16>(state->tv.margins.right);
}

// VIC 1 and modes without a CEA VIC are full range, hence the test for more than 1 and not for
// non-zero.
hdmi_quantization_range drm_default_rgb_quant_range(const drm_display_mode* mode) {
  return mode->clock && drm_match_cea_mode(mode) > 1 ? HDMI_QUANTIZATION_RANGE_LIMITED
                                                      : HDMI_QUANTIZATION_RANGE_FULL;
}

}  // namespace orv
