/*
 * Builds framebuffers backed by GEM objects and gives the CPU access to them. Creation looks up
 * one handle per colour plane, checks the object's size against the requested layout and moves the
 * references into fb->obj, where they stay until drm_gem_fb_destroy. Mapping and CPU access walk
 * those slots, skip empty ones and undo the earlier ones when a later one fails. The AFBC setup
 * works out its own size from the block layout and expects a framebuffer that already has its
 * object.
 */
#include "include/drm/drm_gem_framebuffer_helper.h"
#include "include/drm/drm_damage_helper.h"

#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_modeset_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/uapi/drm_mode.h"

namespace orv {

constinit const drm_framebuffer_funcs drm_gem_fb_funcs = {
    .destroy = drm_gem_fb_destroy,
    .create_handle = drm_gem_fb_create_handle,
    .dirty = nullptr,
};

constinit const drm_framebuffer_funcs drm_gem_fb_funcs_dirtyfb = {
    .destroy = drm_gem_fb_destroy,
    .create_handle = drm_gem_fb_create_handle,
    .dirty = drm_atomic_helper_dirtyfb,
};

drm_gem_object* drm_gem_fb_get_obj(drm_framebuffer* fb, unsigned int plane) {
  return plane < 4 ? fb->obj[plane] : nullptr;
}

void drm_gem_fb_destroy(drm_framebuffer* fb) {
  for (drm_gem_object*& obj : fb->obj) {
    if (obj) drm_gem_object_put(obj);
    obj = nullptr;
  }
  drm_framebuffer_cleanup(fb);
  kfree(fb);
}

int drm_gem_fb_create_handle(drm_framebuffer* fb, drm_file* file, unsigned int* handle) {
  return drm_gem_handle_create(file, fb->obj[0], handle);
}

int drm_gem_fb_init_with_funcs(drm_device* dev, drm_framebuffer* fb, drm_file* file, const drm_mode_fb_cmd2* cmd,
                               const drm_framebuffer_funcs* funcs) {
  const drm_format_info* info = drm_get_format_info(dev, cmd);
  if (!info) {
    DRM_DEBUG_KMS("Failed to get FB format info\n");
    return -EINVAL;
  }
  drm_gem_object* objs[4] = {};
  int ret = 0;
  int i = 0;
  for (; i < info->num_planes; i++) {
    // Subsampled planes round up so that an odd size keeps its last column or row: width 1921 with
    // hsub 2 gives 961.
    const u32 width = i ? (cmd->width + info->hsub - 1) / info->hsub : cmd->width;
    const u32 height = i ? (cmd->height + info->vsub - 1) / info->vsub : cmd->height;
    objs[i] = drm_gem_object_lookup(file, cmd->handles[i]);
    if (!objs[i]) {
      DRM_DEBUG_KMS("Failed to lookup GEM object\n");
      ret = -ENOENT;
      goto err;
    }
    // Taken in 64 bits: the product of a large pitch and height, or a large
    // offset, must not wrap into a small minimum that a small object passes.
    const u64 min_size = (height ? u64(height - 1) * cmd->pitches[i] : 0) + drm_format_min_pitch(info, i, width) +
                         cmd->offsets[i];
    // The last row counts only its pixels, not a full pitch. For 1920x1080 at 4 bytes a pixel with
    // pitch 8192 and offset 0, the minimum is 1079 * 8192 + 7680 = 8846848 bytes.
    if (objs[i]->size < min_size) {
      DRM_DEBUG_KMS("GEM object size (%zu) smaller than minimum size (%u) for plane %d\n",
                    static_cast<size_t>(objs[i]->size), min_size > 0xffffffffu ? 0xffffffffu : u32(min_size), i);
      drm_gem_object_put(objs[i]);
      objs[i] = nullptr;
      ret = -EINVAL;
      goto err;
    }
  }
  drm_modeset_helper_fill_fb(dev, fb, cmd);
  for (int j = 0; j < i; j++) fb->obj[j] = objs[j];
  ret = drm_framebuffer_init(dev, fb, funcs);
  if (ret) {
    printk("\0013[drm] *ERROR* Failed to init framebuffer: %d\n", ret);
    // The references are put through objs at err, so the framebuffer must not keep pointers to
    // them.
    for (int j = 0; j < 4; j++) fb->obj[j] = nullptr;
    goto err;
  }
  return 0;
err:
  // Starts below i, as plane i has no reference left: a failure at plane 2 puts planes 1 and 0.
  // After a failed init, i equals num_planes and every plane is put.
  for (int j = i - 1; j >= 0; j--)
    if (objs[j]) drm_gem_object_put(objs[j]);
  return ret;
}

drm_framebuffer* drm_gem_fb_create_with_funcs(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd,
                                              const drm_framebuffer_funcs* funcs) {
  auto* fb = static_cast<drm_framebuffer*>(kzalloc(sizeof(drm_framebuffer), GFP_KERNEL));
  if (!fb) return ERR_PTR<drm_framebuffer>(-ENOMEM);
  const int ret = drm_gem_fb_init_with_funcs(dev, fb, file, cmd, funcs);
  if (ret) {
    kfree(fb);
    return ERR_PTR<drm_framebuffer>(ret);
  }
  return fb;
}

drm_framebuffer* drm_gem_fb_create(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd) {
  return drm_gem_fb_create_with_funcs(dev, file, cmd, &drm_gem_fb_funcs);
}

drm_framebuffer* drm_gem_fb_create_with_dirty(drm_device* dev, drm_file* file, const drm_mode_fb_cmd2* cmd) {
  return drm_gem_fb_create_with_funcs(dev, file, cmd, &drm_gem_fb_funcs_dirtyfb);
}

// Fills map with the address of each object, and data, which may be null, with that address plus
// the plane's offset. Only map may be passed to drm_gem_fb_vunmap.
int drm_gem_fb_vmap(drm_framebuffer* fb, dma_buf_map map[4], dma_buf_map data[4]) {
  int i = 0;
  for (; i < 4; i++) {
    drm_gem_object* obj = fb->obj[i];
    if (!obj) {
      map[i] = {};
      continue;
    }
    const int ret = drm_gem_vmap(obj, &map[i]);
    if (ret) {
      for (int j = i - 1; j >= 0; j--)
        if (fb->obj[j]) drm_gem_vunmap(fb->obj[j], &map[j]);
      return ret;
    }
  }
  if (data)
    for (i = 0; i < 4; i++) {
      data[i] = map[i];
      if (data[i].vaddr) data[i].vaddr += fb->offsets[i];
    }
  return 0;
}

void drm_gem_fb_vunmap(drm_framebuffer* fb, dma_buf_map map[4]) {
  for (int i = 3; i >= 0; i--)
    if (fb->obj[i] && map[i].vaddr) drm_gem_vunmap(fb->obj[i], &map[i]);
}

namespace {

// An imported object keeps the shared buffer it came from.
dma_buf* imported_buffer(drm_gem_object* obj) {
  return obj && obj->import_attach ? static_cast<dma_buf*>(obj->dma_buf) : nullptr;
}

}  // namespace

// Begins CPU access on the imported buffers and passes over other objects. On failure the planes
// already begun are ended again, so drm_gem_fb_end_cpu_access belongs only after a return of 0,
// with the same dir.
int drm_gem_fb_begin_cpu_access(drm_framebuffer* fb, int dir) {
  for (int i = 0; i < 4; i++) {
    dma_buf* buf = imported_buffer(fb->obj[i]);
    if (!buf) continue;
    const int ret = dma_buf_begin_cpu_access(buf, dir);
    if (ret) {
      for (int j = i - 1; j >= 0; j--) {
        dma_buf* done = imported_buffer(fb->obj[j]);
        if (!done) continue;
        const int err = dma_buf_end_cpu_access(done, dir);
        if (err) printk("\0013[drm] *ERROR* dma_buf_end_cpu_access() failed during error handling: %d\n", err);
      }
      return ret;
    }
  }
  return 0;
}

void drm_gem_fb_end_cpu_access(drm_framebuffer* fb, int dir) {
  for (int i = 3; i >= 0; i--) {
    dma_buf* buf = imported_buffer(fb->obj[i]);
    if (!buf) continue;
    const int err = dma_buf_end_cpu_access(buf, dir);
    if (err) printk("\0013[drm] *ERROR* dma_buf_end_cpu_access() failed: %d\n", err);
  }
}

int drm_gem_fb_afbc_init(drm_device* dev, const drm_mode_fb_cmd2* cmd, drm_afbc_framebuffer* afbc_fb) {
  const drm_format_info* info = drm_get_format_info(dev, cmd);
  if (!info) return -EINVAL;
  switch (cmd->modifier[0] & 0xf) {
    case 1:
      afbc_fb->block_width = 16;
      afbc_fb->block_height = 16;
      break;
    case 2:
      afbc_fb->block_width = 32;
      afbc_fb->block_height = 8;
      break;
    default:
      DRM_DEBUG_KMS("Invalid AFBC_FORMAT_MOD_BLOCK_SIZE: %lld.\n",
                    static_cast<long long>(cmd->modifier[0] & 0xf));
      return -EINVAL;
  }
  u32 w_align = afbc_fb->block_width, h_align = afbc_fb->block_height, hdr_align = 64;
  // With this bit set, sizes are aligned to groups of 8 by 8 blocks, so a 16x16 block aligns to
  // 128x128.
  if (cmd->modifier[0] & (1u << 8)) {
    w_align *= 8;
    h_align *= 8;
    hdr_align = 4096;
  }
  afbc_fb->aligned_width = (cmd->width + w_align - 1) / w_align * w_align;
  afbc_fb->aligned_height = (cmd->height + h_align - 1) / h_align * h_align;
  afbc_fb->offset = cmd->offsets[0];
  u32 payload;
  const u32 cpp = info->char_per_block[0];
  // A format with no whole number of bytes per pixel has 0 here and needs a fixed payload per 256
  // pixels. Otherwise 4 bytes a pixel give 1024.
  if (cpp) {
    payload = 256 * cpp;
  } else {
    switch (info->format) {
      case DRM_FORMAT_YUV420_8BIT: payload = 384; break;
      case DRM_FORMAT_YUV420_10BIT: payload = 512; break;
      case DRM_FORMAT_VUY101010: payload = 1024; break;
      default: DRM_DEBUG_KMS("Invalid AFBC bpp value: %d\n", 0); return -EINVAL;
    }
  }
  // In 64 bits: the aligned sizes come from the caller's width and height.
  const u64 blocks = u64(afbc_fb->aligned_width) * afbc_fb->aligned_height / 256;
  // Headers take 16 bytes a block, rounded up, and the payload follows. For 1920x1080 at 4 bytes
  // with 16x16 blocks and bit 8 clear, the height aligns to 1088, giving 8160 blocks and 130560 +
  // 8355840 = 8486400 bytes.
  const u64 size = (blocks * 16 + hdr_align - 1) / hdr_align * hdr_align + blocks * payload;
  if (!afbc_fb->base.obj[0] || afbc_fb->base.obj[0]->size < size) return -EINVAL;
  afbc_fb->afbc_size = u32(size);
  return 0;
}

}  // namespace orv
