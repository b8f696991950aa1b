// Framebuffers backed by GEM objects (one object reference per format
// plane), their creation with size checks, per-plane kernel mappings,
// CPU-access brackets for imported buffers and the AFBC size check.
#pragma once

#include "include/drm/drm_framebuffer.h"
#include "include/kernel/dma-buf-map.h"

namespace orv {

struct drm_afbc_framebuffer {
  drm_framebuffer base;
  u32 block_width;
  u32 block_height;
  u32 aligned_width;
  u32 aligned_height;
  u32 offset;
  u32 afbc_size;
};

extern const drm_framebuffer_funcs drm_gem_fb_funcs;
// The same with the atomic dirty operation as `dirty`.
extern const drm_framebuffer_funcs drm_gem_fb_funcs_dirtyfb;

drm_gem_object* drm_gem_fb_get_obj(drm_framebuffer* fb, unsigned int plane);
void drm_gem_fb_destroy(drm_framebuffer* fb);
int drm_gem_fb_create_handle(drm_framebuffer* fb, drm_file* file, unsigned int* handle);
[[nodiscard]] int drm_gem_fb_init_with_funcs(drm_device* dev, drm_framebuffer* fb, drm_file* file,
                                             const drm_mode_fb_cmd2* cmd, const drm_framebuffer_funcs* funcs);
drm_framebuffer* drm_gem_fb_create_with_funcs(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd,
                                              const drm_framebuffer_funcs* funcs);
drm_framebuffer* drm_gem_fb_create(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd);
// A framebuffer whose dirty requests become plane damage (drm_atomic_helper_dirtyfb).
drm_framebuffer* drm_gem_fb_create_with_dirty(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd);
[[nodiscard]] int drm_gem_fb_vmap(drm_framebuffer* fb, dma_buf_map map[4], dma_buf_map data[4]);
void drm_gem_fb_vunmap(drm_framebuffer* fb, dma_buf_map map[4]);
[[nodiscard]] int drm_gem_fb_begin_cpu_access(drm_framebuffer* fb, int dir);
void drm_gem_fb_end_cpu_access(drm_framebuffer* fb, int dir);
[[nodiscard]] int drm_gem_fb_afbc_init(drm_device* dev, const drm_mode_fb_cmd2* cmd, drm_afbc_framebuffer* afbc_fb);

}  // namespace orv
