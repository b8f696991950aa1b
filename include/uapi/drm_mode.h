// The mode record as it crosses the DRM request interface (68 bytes,
// little-endian), shared with OrvaleOS programs.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace orv {

inline constexpr int DRM_DISPLAY_MODE_LEN = 32;

struct drm_mode_modeinfo {
  uint32_t clock;  // kHz
  uint16_t h_display, h_sync_start, h_sync_end, h_total, h_skew;
  uint16_t v_display, v_sync_start, v_sync_end, v_total, v_scan;
  uint32_t vrefresh;  // Hz
  uint32_t flags;     // mode flags; picture aspect in bits 19-22
  uint32_t type;
  char name[DRM_DISPLAY_MODE_LEN];
};

static_assert(sizeof(drm_mode_modeinfo) == 68);
static_assert(offsetof(drm_mode_modeinfo, h_display) == 4);
static_assert(offsetof(drm_mode_modeinfo, v_scan) == 22);
static_assert(offsetof(drm_mode_modeinfo, vrefresh) == 24);
static_assert(offsetof(drm_mode_modeinfo, flags) == 28);
static_assert(offsetof(drm_mode_modeinfo, type) == 32);
static_assert(offsetof(drm_mode_modeinfo, name) == 36);

// Picture aspect in the external flags.
inline constexpr uint32_t DRM_MODE_FLAG_PIC_AR_SHIFT = 19;
inline constexpr uint32_t DRM_MODE_FLAG_PIC_AR_MASK = 0xfu << DRM_MODE_FLAG_PIC_AR_SHIFT;

// Mode-setting request records (little-endian, shared with OrvaleOS
// programs).  Array addresses are 64-bit fields; in the 32-bit address space
// only the low half is used.
struct drm_mode_card_res {
  uint64_t fb_id_ptr, crtc_id_ptr, connector_id_ptr, encoder_id_ptr;
  uint32_t count_fbs, count_crtcs, count_connectors, count_encoders;
  uint32_t min_width, max_width, min_height, max_height;
};
static_assert(sizeof(drm_mode_card_res) == 64);

struct drm_mode_crtc {
  uint64_t set_connectors_ptr;
  uint32_t count_connectors;
  uint32_t crtc_id;
  uint32_t fb_id;  // SETCRTC: 0xffffffff keeps the current framebuffer
  uint32_t x, y;
  uint32_t gamma_size;
  uint32_t mode_valid;
  drm_mode_modeinfo mode;
};
static_assert(sizeof(drm_mode_crtc) == 104);
static_assert(offsetof(drm_mode_crtc, mode) == 36);

struct drm_mode_get_encoder {
  uint32_t encoder_id, encoder_type, crtc_id, possible_crtcs, possible_clones;
};
static_assert(sizeof(drm_mode_get_encoder) == 20);

struct drm_mode_get_connector {
  uint64_t encoders_ptr, modes_ptr, props_ptr, prop_values_ptr;
  uint32_t count_modes, count_props, count_encoders;
  uint32_t encoder_id, connector_id, connector_type, connector_type_id;
  uint32_t connection, mm_width, mm_height, subpixel;
  uint32_t pad;
};
static_assert(sizeof(drm_mode_get_connector) == 80);
static_assert(offsetof(drm_mode_get_connector, connection) == 60);

struct drm_mode_property_enum {
  uint64_t value;
  char name[32];
};
static_assert(sizeof(drm_mode_property_enum) == 40);

struct drm_mode_get_property {
  uint64_t values_ptr, enum_blob_ptr;
  uint32_t prop_id, flags;
  char name[32];
  uint32_t count_values, count_enum_blobs;
};
static_assert(sizeof(drm_mode_get_property) == 64);
static_assert(offsetof(drm_mode_get_property, count_values) == 56);

struct drm_mode_connector_set_property {
  uint64_t value;
  uint32_t prop_id, connector_id;
};
static_assert(sizeof(drm_mode_connector_set_property) == 16);

struct drm_mode_obj_get_properties {
  uint64_t props_ptr, prop_values_ptr;
  uint32_t count_props, obj_id, obj_type, pad;
};
static_assert(sizeof(drm_mode_obj_get_properties) == 32);

struct drm_mode_obj_set_property {
  uint64_t value;
  uint32_t prop_id, obj_id, obj_type, pad;
};
static_assert(sizeof(drm_mode_obj_set_property) == 24);

struct drm_mode_get_blob {
  uint32_t blob_id, length;
  uint64_t data;
};
static_assert(sizeof(drm_mode_get_blob) == 16);

struct drm_mode_create_blob {
  uint64_t data;
  uint32_t length, blob_id;
};
static_assert(sizeof(drm_mode_create_blob) == 16);

struct drm_mode_destroy_blob {
  uint32_t blob_id;
};

struct drm_mode_fb_cmd {
  uint32_t fb_id, width, height, pitch, bpp, depth, handle;
};
static_assert(sizeof(drm_mode_fb_cmd) == 28);

inline constexpr uint32_t DRM_MODE_FB_INTERLACED = 0x1;
inline constexpr uint32_t DRM_MODE_FB_MODIFIERS = 0x2;

struct drm_mode_fb_cmd2 {
  uint32_t fb_id, width, height, pixel_format, flags;
  uint32_t handles[4], pitches[4], offsets[4];
  uint32_t pad;
  uint64_t modifier[4];
};
static_assert(sizeof(drm_mode_fb_cmd2) == 104);
static_assert(offsetof(drm_mode_fb_cmd2, modifier) == 72);

inline constexpr uint32_t DRM_MODE_FB_DIRTY_ANNOTATE_COPY = 0x1;
inline constexpr uint32_t DRM_MODE_FB_DIRTY_ANNOTATE_FILL = 0x2;
inline constexpr uint32_t DRM_MODE_FB_DIRTY_FLAGS = 0x3;
inline constexpr uint32_t DRM_MODE_FB_DIRTY_MAX_CLIPS = 256;

struct drm_clip_rect {
  uint16_t x1, y1, x2, y2;
};
static_assert(sizeof(drm_clip_rect) == 8);

// A damage rectangle of the "FB_DAMAGE_CLIPS" blob; x2 and y2 are exclusive.
struct drm_mode_rect {
  int32_t x1, y1, x2, y2;
};
static_assert(sizeof(drm_mode_rect) == 16);

struct drm_mode_fb_dirty_cmd {
  uint32_t fb_id, flags, color, num_clips;
  uint64_t clips_ptr;
};
static_assert(sizeof(drm_mode_fb_dirty_cmd) == 24);

struct drm_mode_get_plane_res {
  uint64_t plane_id_ptr;
  uint32_t count_planes, pad;
};
static_assert(sizeof(drm_mode_get_plane_res) == 16);

struct drm_mode_get_plane {
  uint32_t plane_id, crtc_id, fb_id, possible_crtcs, gamma_size, count_format_types;
  uint64_t format_type_ptr;
};
static_assert(sizeof(drm_mode_get_plane) == 32);

struct drm_mode_set_plane {
  uint32_t plane_id, crtc_id, fb_id, flags;
  int32_t crtc_x, crtc_y;
  uint32_t crtc_w, crtc_h;
  uint32_t src_x, src_y, src_h, src_w;  // 16.16; height before width
};
static_assert(sizeof(drm_mode_set_plane) == 48);
static_assert(offsetof(drm_mode_set_plane, src_h) == 40);

// "IN_FORMATS" blob header and modifier entries.
struct drm_format_modifier_blob {
  uint32_t version, flags, count_formats, formats_offset, count_modifiers, modifiers_offset;
};
static_assert(sizeof(drm_format_modifier_blob) == 24);
struct drm_format_modifier {
  uint64_t formats;
  uint32_t offset, pad;
  uint64_t modifier;
};
static_assert(sizeof(drm_format_modifier) == 24);

// CURSOR (28 bytes) and CURSOR2 (36 bytes, with the hot spot).
inline constexpr uint32_t DRM_MODE_CURSOR_BO = 0x01;
inline constexpr uint32_t DRM_MODE_CURSOR_MOVE = 0x02;
inline constexpr uint32_t DRM_MODE_CURSOR_FLAGS = 0x03;
struct drm_mode_cursor {
  uint32_t flags, crtc_id;
  int32_t x, y;
  uint32_t width, height, handle;
};
static_assert(sizeof(drm_mode_cursor) == 28);
struct drm_mode_cursor2 {
  uint32_t flags, crtc_id;
  int32_t x, y;
  uint32_t width, height, handle;
  int32_t hot_x, hot_y;
};
static_assert(sizeof(drm_mode_cursor2) == 36);
static_assert(offsetof(drm_mode_cursor2, hot_x) == 28);

// PAGE_FLIP (24 bytes).  The asynchronous flag (0x2) is
// DRM_MODE_PAGE_FLIP_ASYNC of the atomic helpers.
inline constexpr uint32_t DRM_MODE_PAGE_FLIP_EVENT = 0x01;
inline constexpr uint32_t DRM_MODE_PAGE_FLIP_TARGET_ABSOLUTE = 0x04;
inline constexpr uint32_t DRM_MODE_PAGE_FLIP_TARGET_RELATIVE = 0x08;
inline constexpr uint32_t DRM_MODE_PAGE_FLIP_TARGET = 0x0c;
inline constexpr uint32_t DRM_MODE_PAGE_FLIP_FLAGS = 0x0f;
struct drm_mode_crtc_page_flip_target {
  uint32_t crtc_id, fb_id, flags, sequence;
  uint64_t user_data;
};
static_assert(sizeof(drm_mode_crtc_page_flip_target) == 24);
static_assert(offsetof(drm_mode_crtc_page_flip_target, user_data) == 16);

}  // namespace orv
