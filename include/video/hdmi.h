// HDMI infoframes: the small packets a source sends beside the picture (AVI,
// SPD, audio, HDMI vendor, Dynamic Range and Mastering).  Each kind is a
// record of plain fields; the functions convert between records and the
// packed wire form (header of type, version, length and checksum, then the
// payload) and print records.
#pragma once

#include "include/drm/drm_modes.h"  // hdmi_picture_aspect
#include "include/kernel/types.h"

namespace orv {

struct device;

enum hdmi_infoframe_type : u32 {
  HDMI_INFOFRAME_TYPE_VENDOR = 0x81,
  HDMI_INFOFRAME_TYPE_AVI = 0x82,
  HDMI_INFOFRAME_TYPE_SPD = 0x83,
  HDMI_INFOFRAME_TYPE_AUDIO = 0x84,
  HDMI_INFOFRAME_TYPE_DRM = 0x87,
};

inline constexpr u32 HDMI_IEEE_OUI = 0x000c03;
inline constexpr int HDMI_INFOFRAME_HEADER_SIZE = 4;
inline constexpr int HDMI_AVI_INFOFRAME_SIZE = 13;
inline constexpr int HDMI_SPD_INFOFRAME_SIZE = 25;
inline constexpr int HDMI_AUDIO_INFOFRAME_SIZE = 10;
inline constexpr int HDMI_DRM_INFOFRAME_SIZE = 26;
inline constexpr int HDMI_INFOFRAME_SIZE_MAX = HDMI_INFOFRAME_HEADER_SIZE + 27;

enum hdmi_colorspace : u32 {
  HDMI_COLORSPACE_RGB,
  HDMI_COLORSPACE_YUV422,
  HDMI_COLORSPACE_YUV444,
  HDMI_COLORSPACE_YUV420,
  HDMI_COLORSPACE_IDO_DEFINED = 7,
};
enum hdmi_scan_mode : u32 { HDMI_SCAN_MODE_NONE, HDMI_SCAN_MODE_OVERSCAN, HDMI_SCAN_MODE_UNDERSCAN };
enum hdmi_colorimetry : u32 {
  HDMI_COLORIMETRY_NONE,
  HDMI_COLORIMETRY_ITU_601,
  HDMI_COLORIMETRY_ITU_709,
  HDMI_COLORIMETRY_EXTENDED,
};
enum hdmi_active_aspect : u32 {
  HDMI_ACTIVE_ASPECT_16_9_TOP = 2,
  HDMI_ACTIVE_ASPECT_14_9_TOP = 3,
  HDMI_ACTIVE_ASPECT_16_9_CENTER = 4,
  HDMI_ACTIVE_ASPECT_PICTURE = 8,
  HDMI_ACTIVE_ASPECT_4_3 = 9,
  HDMI_ACTIVE_ASPECT_16_9 = 10,
  HDMI_ACTIVE_ASPECT_14_9 = 11,
  HDMI_ACTIVE_ASPECT_4_3_SP_14_9 = 13,
  HDMI_ACTIVE_ASPECT_16_9_SP_14_9 = 14,
  HDMI_ACTIVE_ASPECT_16_9_SP_4_3 = 15,
};
enum hdmi_extended_colorimetry : u32 {
  HDMI_EXTENDED_COLORIMETRY_XV_YCC_601,
  HDMI_EXTENDED_COLORIMETRY_XV_YCC_709,
  HDMI_EXTENDED_COLORIMETRY_S_YCC_601,
  HDMI_EXTENDED_COLORIMETRY_OPYCC_601,
  HDMI_EXTENDED_COLORIMETRY_OPRGB,
  HDMI_EXTENDED_COLORIMETRY_BT2020_CONST_LUM,
  HDMI_EXTENDED_COLORIMETRY_BT2020,
  HDMI_EXTENDED_COLORIMETRY_RESERVED,
};
enum hdmi_quantization_range : u32 {
  HDMI_QUANTIZATION_RANGE_DEFAULT,
  HDMI_QUANTIZATION_RANGE_LIMITED,
  HDMI_QUANTIZATION_RANGE_FULL,
  HDMI_QUANTIZATION_RANGE_RESERVED,
};
enum hdmi_nups : u32 { HDMI_NUPS_UNKNOWN, HDMI_NUPS_HORIZONTAL, HDMI_NUPS_VERTICAL, HDMI_NUPS_BOTH };
enum hdmi_ycc_quantization_range : u32 { HDMI_YCC_QUANTIZATION_RANGE_LIMITED, HDMI_YCC_QUANTIZATION_RANGE_FULL };
enum hdmi_content_type : u32 {
  HDMI_CONTENT_TYPE_GRAPHICS,
  HDMI_CONTENT_TYPE_PHOTO,
  HDMI_CONTENT_TYPE_CINEMA,
  HDMI_CONTENT_TYPE_GAME,
};
enum hdmi_3d_structure : s32 {
  HDMI_3D_STRUCTURE_INVALID = -1,
  HDMI_3D_STRUCTURE_FRAME_PACKING = 0,
  HDMI_3D_STRUCTURE_FIELD_ALTERNATIVE,
  HDMI_3D_STRUCTURE_LINE_ALTERNATIVE,
  HDMI_3D_STRUCTURE_SIDE_BY_SIDE_FULL,
  HDMI_3D_STRUCTURE_L_DEPTH,
  HDMI_3D_STRUCTURE_L_DEPTH_GFX_GFX_DEPTH,
  HDMI_3D_STRUCTURE_TOP_AND_BOTTOM,
  HDMI_3D_STRUCTURE_SIDE_BY_SIDE_HALF = 8,
};
enum hdmi_eotf : u32 {
  HDMI_EOTF_TRADITIONAL_GAMMA_SDR,
  HDMI_EOTF_TRADITIONAL_GAMMA_HDR,
  HDMI_EOTF_SMPTE_ST2084,
  HDMI_EOTF_BT_2100_HLG,
};
enum hdmi_metadata_type : u32 { HDMI_STATIC_METADATA_TYPE1 = 0 };

// The header every record starts with.
struct hdmi_any_infoframe {
  hdmi_infoframe_type type;
  u8 version;
  u8 length;  // payload bytes, header not counted
};

struct hdmi_avi_infoframe {
  hdmi_infoframe_type type;
  u8 version;
  u8 length;
  hdmi_colorspace colorspace;
  hdmi_scan_mode scan_mode;
  hdmi_colorimetry colorimetry;
  hdmi_picture_aspect picture_aspect;
  hdmi_active_aspect active_aspect;
  bool itc;
  hdmi_extended_colorimetry extended_colorimetry;
  hdmi_quantization_range quantization_range;
  hdmi_nups nups;
  u8 video_code;
  hdmi_ycc_quantization_range ycc_quantization_range;
  hdmi_content_type content_type;
  u8 pixel_repeat;
  u16 top_bar;
  u16 bottom_bar;
  u16 left_bar;
  u16 right_bar;
};

struct hdmi_spd_infoframe {
  hdmi_infoframe_type type;
  u8 version;
  u8 length;
  char vendor[8];    // not terminated
  char product[16];  // not terminated
  u32 sdi;           // source device information
};

struct hdmi_audio_infoframe {
  hdmi_infoframe_type type;
  u8 version;
  u8 length;
  u8 channels;  // channel count; 0: refer to the stream header
  u32 coding_type;
  u32 sample_size;
  u32 sample_frequency;
  u32 coding_type_ext;
  u8 channel_allocation;
  u8 level_shift_value;
  bool downmix_inhibit;
};

struct hdmi_vendor_infoframe {
  hdmi_infoframe_type type;
  u8 version;
  u8 length;
  u32 oui;
  u8 vic;  // HDMI VIC
  hdmi_3d_structure s3d_struct;
  u32 s3d_ext_data;
};

struct hdmi_drm_infoframe {
  hdmi_infoframe_type type;
  u8 version;
  u8 length;
  hdmi_eotf eotf;
  hdmi_metadata_type metadata_type;
  struct {
    u16 x, y;
  } display_primaries[3];
  struct {
    u16 x, y;
  } white_point;
  u16 max_display_mastering_luminance;
  u16 min_display_mastering_luminance;
  u16 max_cll;
  u16 max_fall;
};

// A vendor-specific frame; only the HDMI one is known.
union hdmi_vendor_any_infoframe {
  struct {
    hdmi_infoframe_type type;
    u8 version;
    u8 length;
    u32 oui;
  } any;
  hdmi_vendor_infoframe hdmi;
};

union hdmi_infoframe {
  hdmi_any_infoframe any;
  hdmi_avi_infoframe avi;
  hdmi_spd_infoframe spd;
  hdmi_vendor_any_infoframe vendor;
  hdmi_audio_infoframe audio;
  hdmi_drm_infoframe drm;
};

// Per kind: init (0), check (-EINVAL on a header that does not match),
// pack_only (checks without changing the record; -ENOSPC when the buffer is
// smaller than the frame, which is then left untouched; else the packed
// size), check_pack (check, which may fix the vendor length, then pack).
int hdmi_avi_infoframe_init(hdmi_avi_infoframe* frame);
[[nodiscard]] int hdmi_avi_infoframe_check(hdmi_avi_infoframe* frame);
[[nodiscard]] ssize_t hdmi_avi_infoframe_pack_only(const hdmi_avi_infoframe* frame, void* buffer, size_t size);
[[nodiscard]] ssize_t hdmi_avi_infoframe_check_pack(hdmi_avi_infoframe* frame, void* buffer, size_t size);

// Copies at most 8 and 16 characters of vendor and product, unterminated.
int hdmi_spd_infoframe_init(hdmi_spd_infoframe* frame, const char* vendor, const char* product);
[[nodiscard]] int hdmi_spd_infoframe_check(hdmi_spd_infoframe* frame);
[[nodiscard]] ssize_t hdmi_spd_infoframe_pack_only(const hdmi_spd_infoframe* frame, void* buffer, size_t size);
[[nodiscard]] ssize_t hdmi_spd_infoframe_check_pack(hdmi_spd_infoframe* frame, void* buffer, size_t size);

int hdmi_audio_infoframe_init(hdmi_audio_infoframe* frame);
[[nodiscard]] int hdmi_audio_infoframe_check(const hdmi_audio_infoframe* frame);
[[nodiscard]] ssize_t hdmi_audio_infoframe_pack_only(const hdmi_audio_infoframe* frame, void* buffer, size_t size);
[[nodiscard]] ssize_t hdmi_audio_infoframe_check_pack(hdmi_audio_infoframe* frame, void* buffer, size_t size);

int hdmi_vendor_infoframe_init(hdmi_vendor_infoframe* frame);
[[nodiscard]] int hdmi_vendor_infoframe_check(hdmi_vendor_infoframe* frame);
[[nodiscard]] ssize_t hdmi_vendor_infoframe_pack_only(const hdmi_vendor_infoframe* frame, void* buffer, size_t size);
[[nodiscard]] ssize_t hdmi_vendor_infoframe_check_pack(hdmi_vendor_infoframe* frame, void* buffer, size_t size);

int hdmi_drm_infoframe_init(hdmi_drm_infoframe* frame);
[[nodiscard]] int hdmi_drm_infoframe_check(hdmi_drm_infoframe* frame);
[[nodiscard]] ssize_t hdmi_drm_infoframe_pack_only(const hdmi_drm_infoframe* frame, void* buffer, size_t size);
[[nodiscard]] ssize_t hdmi_drm_infoframe_check_pack(hdmi_drm_infoframe* frame, void* buffer, size_t size);
// Fills a record from a payload (no header) of at least 26 bytes.
[[nodiscard]] int hdmi_drm_infoframe_unpack_only(hdmi_drm_infoframe* frame, const void* buffer, size_t size);

// By type; unknown types warn "Bad infoframe type %d" and give -EINVAL.
[[nodiscard]] int hdmi_infoframe_check(hdmi_infoframe* frame);
[[nodiscard]] ssize_t hdmi_infoframe_pack_only(const hdmi_infoframe* frame, void* buffer, size_t size);
[[nodiscard]] ssize_t hdmi_infoframe_check_pack(hdmi_infoframe* frame, void* buffer, size_t size);
// Checks the header, length and checksum of a packed frame, then fills the
// record; -EINVAL for anything that does not match.
[[nodiscard]] int hdmi_infoframe_unpack(hdmi_infoframe* frame, const void* buffer, size_t size);
// Prints the record, one line per field, through dev at level.
void hdmi_infoframe_log(const char* level, const device* dev, const hdmi_infoframe* frame);

}  // namespace orv
