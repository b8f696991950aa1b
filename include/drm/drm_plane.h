// Planes: image sources a CRTC blends into its output, with their formats and
// modifiers, the legacy update paths and their requests.
#pragma once

#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/list.h"

namespace orv {

// The declarations below use these types through pointers, so naming them here is enough and their
// full headers stay out of every file that includes this one.
struct drm_crtc;
struct drm_framebuffer;
struct drm_plane;
struct drm_plane_state;
struct drm_property;
struct drm_printer;
struct drm_mode_rect;

// Distinct values, not flag bits, so compare them with ==. Overlay is 0, so testing a type with &
// can't detect it, and a zero-filled record reads as an overlay.
enum drm_plane_type : int {
  DRM_PLANE_TYPE_OVERLAY = 0,
  DRM_PLANE_TYPE_PRIMARY = 1,
  DRM_PLANE_TYPE_CURSOR = 2,
};

// The driver's plane operations.  Thread context, may sleep; the modeset
// locks named are held by the caller.
struct drm_plane_funcs {
  // Shows fb: CRTC position in pixels, source in 16.16.  All modeset locks.
  int (*update_plane)(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, int crtc_x, int crtc_y,
                      unsigned int crtc_w, unsigned int crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h,
                      drm_modeset_acquire_ctx* ctx);
  // ctx is the caller's acquire context. A lock taken in here must go through it, and a -35 has to
  // be returned so that the caller can back off and retry.
  int (*disable_plane)(drm_plane* plane, drm_modeset_acquire_ctx* ctx);
  void (*destroy)(drm_plane* plane);  // required by plain init, forbidden with managed init
  void (*reset)(drm_plane* plane);
  int (*set_property)(drm_plane* plane, drm_property* property, u64 val);
  drm_plane_state* (*atomic_duplicate_state)(drm_plane* plane);
  void (*atomic_destroy_state)(drm_plane* plane, drm_plane_state* state);
  // Writes into the state passed in, which need not be plane->state; the getter below reads from
  // its state argument in the same way.
  int (*atomic_set_property)(drm_plane* plane, drm_plane_state* state, drm_property* property, u64 val);
  int (*atomic_get_property)(drm_plane* plane, const drm_plane_state* state, drm_property* property, u64* val);
  int (*late_register)(drm_plane* plane);
  void (*early_unregister)(drm_plane* plane);
  void (*atomic_print_state)(drm_printer* p, const drm_plane_state* state);
  // When present it alone decides which format and modifier pairs are valid.
  bool (*format_mod_supported)(drm_plane* plane, u32 format, u64 modifier);
};

// The list link, lock and mode object are embedded by value, so the record must stay at one
// address while the list or an object pointer refers to it.
struct drm_plane {
  drm_device* dev;
  // Link in the mode configuration's plane_list, which drm_for_each_plane walks.
  list_head head;
  char* name;
  // The struct keyword is required: a function named drm_modeset_lock exists too and hides the
  // type's plain name.
  struct drm_modeset_lock mutex;
  drm_mode_object base;
  // One bit per CRTC index: 0x5 allows CRTCs 0 and 2.
  u32 possible_crtcs;
  u32* format_types;
  unsigned int format_count;
  bool format_default;
  u64* modifiers;
  unsigned int modifier_count;
  drm_crtc* crtc;
  drm_framebuffer* fb;      // holds a reference
  drm_framebuffer* old_fb;  // only inside a legacy update
  const drm_plane_funcs* funcs;
  drm_object_properties properties;
  drm_plane_type type;
  // Also the plane's bit number in drm_plane_mask, so it has to stay below 32.
  unsigned int index;
  const void* helper_private;
  drm_plane_state* state;
  drm_property* alpha_property;
  drm_property* zpos_property;
  drm_property* rotation_property;
  drm_property* blend_mode_property;
  drm_property* color_encoding_property;
  drm_property* color_range_property;
  drm_property* scaling_filter_property;
};

// Pure pointer arithmetic with no check of the object's kind. base is not the first member, so a
// null obj would give a non-null, invalid plane; rule out null and other kinds first.
inline drm_plane* obj_to_plane(drm_mode_object* obj) { return container_of(obj, drm_plane, base); }
inline unsigned int drm_plane_index(const drm_plane* plane) { return plane->index; }
// Index 3 gives 0x8. A shift by 32 or more is undefined for a 32-bit value.
inline u32 drm_plane_mask(const drm_plane* plane) { return 1u << plane->index; }

// The attribute counts parameters from 1: name is the 9th and its arguments start at the 10th.
// Both numbers must move if a parameter is added before name.
[[gnu::format(printf, 9, 10)]] int drm_universal_plane_init(drm_device* dev, drm_plane* plane, u32 possible_crtcs,
                                                             const drm_plane_funcs* funcs, const u32* formats,
                                                             unsigned int format_count, const u64* format_modifiers,
                                                             drm_plane_type type, const char* name, ...);
// is_primary can't express a cursor plane, and there is no way to pass modifiers or a name;
// drm_universal_plane_init takes all three.
int drm_plane_init(drm_device* dev, drm_plane* plane, u32 possible_crtcs, const drm_plane_funcs* funcs,
                   const u32* formats, unsigned int format_count, bool is_primary);
// size covers the driver's whole record and offset locates the drm_plane inside it.
[[gnu::format(printf, 10, 11)]] void* drmm_universal_plane_alloc(drm_device* dev, size_t size, size_t offset,
                                                                 u32 possible_crtcs, const drm_plane_funcs* funcs,
                                                                 const u32* formats, unsigned int format_count,
                                                                 const u64* format_modifiers, drm_plane_type type,
                                                                 const char* name, ...);
void drm_plane_cleanup(drm_plane* plane);
[[nodiscard]] int drm_plane_register_all(drm_device* dev);
void drm_plane_unregister_all(drm_device* dev);
// Takes a position as reported by drm_plane_index, not the object id that drm_plane_find expects.
drm_plane* drm_plane_from_index(drm_device* dev, int idx);
drm_plane* drm_plane_find(drm_device* dev, drm_file* file, u32 id);
void drm_plane_force_disable(drm_plane* plane);
int drm_mode_plane_set_obj_prop(drm_plane* plane, drm_property* property, u64 value);
int drm_plane_check_pixel_format(drm_plane* plane, u32 format, u64 modifier);
bool drm_any_plane_has_format(drm_device* dev, u32 format, u64 modifier);
void drm_plane_enable_fb_damage_clips(drm_plane* plane);
// The damage rectangles of a plane state: their number (0 without a state
// or blob) and the rectangles (none without a blob; a warning, once, when the
// plane lacks the "FB_DAMAGE_CLIPS" property).
unsigned int drm_plane_get_damage_clips_count(const drm_plane_state* state);
drm_mode_rect* drm_plane_get_damage_clips(const drm_plane_state* state);
drm_property* drm_create_scaling_filter_prop(drm_device* dev, unsigned int supported_filters);
int drm_plane_create_scaling_filter_property(drm_plane* plane, unsigned int supported_filters);
// The crtc values are whole pixels and the src values 16.16: a 1920-pixel width is 1920 as crtc_w
// but 1920 << 16 = 0x7800000 as src_w.
int __setplane_internal(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, s32 crtc_x, s32 crtc_y, u32 crtc_w,
                        u32 crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h, drm_modeset_acquire_ctx* ctx);
int __setplane_atomic(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, s32 crtc_x, s32 crtc_y, u32 crtc_w,
                      u32 crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h, drm_modeset_acquire_ctx* ctx);

// The request handlers share one signature with an untyped data, so each must treat it as its own
// request's structure; the compiler can't catch a mismatch.
int drm_mode_getplane_res(drm_device* dev, void* data, drm_file* file);
int drm_mode_getplane(drm_device* dev, void* data, drm_file* file);
int drm_mode_setplane(drm_device* dev, void* data, drm_file* file);
int drm_mode_cursor_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_cursor2_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_page_flip_ioctl(drm_device* dev, void* data, drm_file* file);

// The body must not unlink the current plane, since the next step reads its head. When the loop
// runs to its end, plane no longer points to a real plane. dev is dereferenced, so the using file
// needs the full drm_device definition.
#define drm_for_each_plane(plane, dev) list_for_each_entry(plane, &(dev)->mode_config.plane_list, head)

}  // namespace orv
