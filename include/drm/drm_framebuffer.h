// Framebuffers: pixel memory planes can scan out (format, size, up to four
// memory planes with pitches and offsets, one modifier), their checks and
// requests.
#pragma once

#include "include/drm/drm_mode_object.h"
#include "include/kernel/list.h"

namespace orv {

// The reference count of a framebuffer lives in its embedded mode object, so get, put and the
// count reader forward to `base`, and obj_to_fb steps back from there to the whole record. When
// the last reference goes, the destroy hook of `funcs` runs and calls drm_framebuffer_cleanup.
struct drm_framebuffer;
struct drm_format_info;
struct drm_gem_object;
struct drm_printer;
struct drm_clip_rect;
struct drm_mode_fb_cmd;
struct drm_mode_fb_cmd2;

struct drm_framebuffer_funcs {
  void (*destroy)(drm_framebuffer* fb);  // the last reference went; calls drm_framebuffer_cleanup
  int (*create_handle)(drm_framebuffer* fb, drm_file* file, unsigned int* handle);
  int (*dirty)(drm_framebuffer* fb, drm_file* file, unsigned int flags, unsigned int color, drm_clip_rect* clips,
               unsigned int num_clips);
};

struct drm_framebuffer {
  drm_device* dev;
  list_head head;
  drm_mode_object base;
  char comm[16];
  const drm_format_info* format;
  const drm_framebuffer_funcs* funcs;
  // Indexed by plane, like `offsets` and `obj`; only the first num_planes entries of the format
  // carry meaning, so NV12 uses 0 and 1.
  u32 pitches[4];
  u32 offsets[4];
  u64 modifier;
  u32 width, height;
  u32 flags;  // of the add-framebuffer request (0x1 interlaced, 0x2 modifiers given)
  int hot_x, hot_y;
  list_head filp_head;
  drm_gem_object* obj[4];
};

// Subtracts the offset of `base`, so the argument must be embedded in a drm_framebuffer; any other
// kind of mode object yields a bogus pointer.
inline drm_framebuffer* obj_to_fb(drm_mode_object* obj) { return container_of(obj, drm_framebuffer, base); }

[[nodiscard]] int drm_framebuffer_init(drm_device* dev, drm_framebuffer* fb, const drm_framebuffer_funcs* funcs);
drm_framebuffer* drm_framebuffer_lookup(drm_device* dev, drm_file* file, u32 id);
inline void drm_framebuffer_get(drm_framebuffer* fb) { drm_mode_object_get(&fb->base); }
// May drop the last reference and so destroy fb: the caller must not touch it afterwards unless it
// holds another reference.
inline void drm_framebuffer_put(drm_framebuffer* fb) { drm_mode_object_put(&fb->base); }
// A snapshot only: other holders can change the count right after the read.
inline u32 drm_framebuffer_read_refcount(const drm_framebuffer* fb) { return kref_read(&fb->base.refcount); }
void drm_framebuffer_unregister_private(drm_framebuffer* fb);
void drm_framebuffer_cleanup(drm_framebuffer* fb);
void drm_framebuffer_remove(drm_framebuffer* fb);
void drm_fb_release(drm_file* file);
// Source coordinates are 16.16 fixed point, as is usual in DRM: 1920 pixels arrive as 1920 << 16 =
// 125829120.
int drm_framebuffer_check_src_coords(u32 src_x, u32 src_y, u32 src_w, u32 src_h, const drm_framebuffer* fb);
drm_framebuffer* drm_internal_framebuffer_create(drm_device* dev, const drm_mode_fb_cmd2* r, drm_file* file);
int drm_mode_addfb(drm_device* dev, drm_mode_fb_cmd* or_, drm_file* file);
int drm_mode_addfb2(drm_device* dev, void* data, drm_file* file);
int drm_mode_rmfb(drm_device* dev, u32 fb_id, drm_file* file);
// Subsampled planes are narrower: with NV12 (hsub 2), width 1920 gives 960 for plane 1.
int drm_framebuffer_plane_width(int width, const drm_framebuffer* fb, int plane);
int drm_framebuffer_plane_height(int height, const drm_framebuffer* fb, int plane);
void drm_framebuffer_print_info(drm_printer* p, unsigned int indent, const drm_framebuffer* fb);

int drm_mode_addfb_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_addfb2_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_rmfb_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_getfb(drm_device* dev, void* data, drm_file* file);
int drm_mode_getfb2_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_dirtyfb_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
