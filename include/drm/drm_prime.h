// Buffer sharing of GEM objects: export as shared buffers with the core's
// buffer operations, import (own buffers come back as their object), the
// per-file cache of handles and buffers, the two PRIME requests and the
// scatter-table helpers.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/mutex.h"
#include "include/kernel/rbtree.h"

namespace orv {

struct sg_table;
struct page;

// One cached (handle, buffer) pair of a file; in both trees.
struct drm_prime_member {
  struct dma_buf* dma_buf;  // holds one file reference
  u32 handle;
  rb_node dmabuf_rb;
  rb_node handle_rb;
};

inline constexpr u32 DRM_PRIME_CLOEXEC = 0x80000;
inline constexpr u32 DRM_PRIME_RDWR = 0x2;

struct drm_prime_handle {
  u32 handle;
  u32 flags;
  s32 fd;
};
static_assert(sizeof(drm_prime_handle) == 12);

extern const dma_buf_ops drm_gem_prime_dmabuf_ops;

void drm_prime_init_file_private(drm_prime_file_private* prime);
void drm_prime_destroy_file_private(drm_prime_file_private* prime);
// The caller holds prime->lock.
[[nodiscard]] int drm_prime_add_buf_handle(drm_prime_file_private* prime, dma_buf* dma_buf, u32 handle);
void drm_prime_remove_buf_handle(drm_prime_file_private* prime, u32 handle);

dma_buf* drm_gem_prime_export(drm_gem_object* obj, int flags);
dma_buf* drm_gem_dmabuf_export(drm_device* dev, const dma_buf_export_info* exp_info);
int drm_gem_prime_handle_to_fd(drm_device* dev, drm_file* file, u32 handle, u32 flags, int* prime_fd);
int drm_gem_prime_fd_to_handle(drm_device* dev, drm_file* file, int prime_fd, u32* handle);
drm_gem_object* drm_gem_prime_import(drm_device* dev, dma_buf* dma_buf);
drm_gem_object* drm_gem_prime_import_dev(drm_device* dev, dma_buf* dma_buf, device* attach_dev);
int drm_gem_prime_mmap(void* obj, void* vma);
void drm_prime_gem_destroy(drm_gem_object* obj, sg_table* sg);

// Buffer operations of the core (reused by drivers' own tables).
int drm_gem_map_attach(dma_buf* dma_buf, dma_buf_attachment* attach);
void drm_gem_map_detach(dma_buf* dma_buf, dma_buf_attachment* attach);
sg_table* drm_gem_map_dma_buf(dma_buf_attachment* attach, int dir);
void drm_gem_unmap_dma_buf(dma_buf_attachment* attach, sg_table* sgt, int dir);
void drm_gem_dmabuf_release(dma_buf* dma_buf);
int drm_gem_dmabuf_mmap(dma_buf* dma_buf, void* vma);
int drm_gem_dmabuf_vmap(dma_buf* dma_buf, dma_buf_map* map);
void drm_gem_dmabuf_vunmap(dma_buf* dma_buf, dma_buf_map* map);

// Scatter-table helpers.
sg_table* drm_prime_pages_to_sg(drm_device* dev, page** pages, unsigned int nr_pages);
unsigned long drm_prime_get_contiguous_size(sg_table* sgt);
int drm_prime_sg_to_page_array(sg_table* sgt, page** pages, int max_entries);
int drm_prime_sg_to_dma_addr_array(sg_table* sgt, dma_addr_t* addrs, int max_entries);

int drm_prime_handle_to_fd_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_prime_fd_to_handle_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
