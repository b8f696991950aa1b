// GEM buffer objects with per-file handles and global names, the map-offset
// manager, and dumb buffers.
#pragma once

#include "include/drm/drm_file.h"
#include "include/kernel/dma-buf-map.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vm_area.h"
#include "include/kernel/xarray.h"

namespace orv {

struct drm_gem_object;
struct drm_printer;

struct drm_vma_offset_manager {
  rw_semaphore vm_lock;
  drm_mm vm_addr_space_mm;  // units are pages
};

struct drm_vma_offset_file {
  rb_node vm_rb;
  drm_file* vm_tag;
  int vm_count;
};

struct drm_vma_offset_node {
  rw_semaphore vm_lock;
  drm_mm_node vm_node;
  rb_root vm_files;
  void* driver_private;
};


// Every slot takes the object first.  None is called with a spin lock held.
struct drm_gem_object_funcs {
  void (*free)(drm_gem_object* obj);                      // last reference; required
  int (*open)(drm_gem_object* obj, drm_file* file);       // handle created in file
  void (*close)(drm_gem_object* obj, drm_file* file);     // handle of file released
  void (*print_info)(drm_printer* p, unsigned int indent, const drm_gem_object* obj);
  void* (*export_)(drm_gem_object* obj, int flags);
  int (*pin)(drm_gem_object* obj);
  void (*unpin)(drm_gem_object* obj);
  void* (*get_sg_table)(drm_gem_object* obj);
  int (*vmap)(drm_gem_object* obj, dma_buf_map* map);
  void (*vunmap)(drm_gem_object* obj, dma_buf_map* map);
  int (*mmap)(drm_gem_object* obj, void* vma);
  const void* vm_ops;
};

struct drm_gem_object {
  kref refcount;
  u32 handle_count;  // object_name_lock
  drm_device* dev;
  void* filp;
  drm_vma_offset_node vma_node;
  u32 size;
  int name;
  void* dma_buf;
  void* import_attach;
  dma_resv* resv;
  dma_resv _resv;
  const drm_gem_object_funcs* funcs;
};

inline void drm_gem_object_get(drm_gem_object* obj) { kref_get(&obj->refcount); }
void drm_gem_object_free(kref* ref);
inline void drm_gem_object_put(drm_gem_object* obj) {
  if (obj) kref_put(&obj->refcount, drm_gem_object_free);
}

[[nodiscard]] int drm_gem_init(drm_device* dev);
void drm_gem_private_object_init(drm_device* dev, drm_gem_object* obj, size_t size);
[[nodiscard]] int drm_gem_object_init(drm_device* dev, drm_gem_object* obj, size_t size);
void drm_gem_object_release(drm_gem_object* obj);
// The page array of an object with a memory-backed file (an error pointer:
// -22 without a file, -12, or a page's error); put gives the pages back.
page** drm_gem_get_pages(drm_gem_object* obj);
void drm_gem_put_pages(drm_gem_object* obj, page** pages, bool dirty, bool accessed);
[[nodiscard]] int drm_gem_handle_create(drm_file* file, drm_gem_object* obj, u32* handlep);
[[nodiscard]] int drm_gem_handle_create_tail(drm_file* file, drm_gem_object* obj, u32* handlep);
int drm_gem_handle_delete(drm_file* file, u32 handle);
drm_gem_object* drm_gem_object_lookup(drm_file* file, u32 handle);
// CPU mappings of objects. The mapping record is a vm_area_struct; the
// device node's mmap finds the object by the mapping's page offset.
int drm_gem_mmap(drm_file* file, void* vma);
int drm_gem_mmap_obj(drm_gem_object* obj, unsigned long obj_size, vm_area_struct* vma);
void drm_gem_vm_open(vm_area_struct* vma);
void drm_gem_vm_close(vm_area_struct* vma);
// Looks count handles of the program's array up, each with a reference. The
// object array (free it with kvfree, dropping the references it holds) is the
// caller's even when the lookup fails: -12, -14, or -2 at the first unknown
// handle (the objects before it keep their references).
[[nodiscard]] int drm_gem_objects_lookup(drm_file* file, user_ptr<const u32> bo_handles, int count,
                                         drm_gem_object*** objs_out);
// Waits for the object's fences (all, or only the exclusive one) up to
// timeout ticks: 0, -62 on time-out, -22 for an unknown handle.
long drm_gem_dma_resv_wait(drm_file* file, u32 handle, bool wait_all, unsigned long timeout);
// Locks the reservations of count objects under one acquire context,
// backing off and retrying on contention; unlock releases them all.
[[nodiscard]] int drm_gem_lock_reservations(drm_gem_object** objs, int count, ww_acquire_ctx* acquire_ctx);
void drm_gem_unlock_reservations(drm_gem_object** objs, int count, ww_acquire_ctx* acquire_ctx);
// Adds a fence (taking over its reference) to an allocating xarray, keeping
// only the later fence of each context; _implicit adds the object's
// exclusive fence for a read, all its fences for a write.
[[nodiscard]] int drm_gem_fence_array_add(xarray* fence_array, dma_fence* fence);
[[nodiscard]] int drm_gem_fence_array_add_implicit(xarray* fence_array, drm_gem_object* obj, bool write);
void drm_gem_open(drm_device* dev, drm_file* file);
void drm_gem_release(drm_device* dev, drm_file* file);
int drm_gem_create_mmap_offset(drm_gem_object* obj);
int drm_gem_create_mmap_offset_size(drm_gem_object* obj, size_t size);
void drm_gem_free_mmap_offset(drm_gem_object* obj);
int drm_gem_dumb_map_offset(drm_file* file, drm_device* dev, u32 handle, u64* offset);
int drm_gem_dumb_destroy(drm_file* file, drm_device* dev, u32 handle);
int drm_gem_pin(drm_gem_object* obj);
void drm_gem_unpin(drm_gem_object* obj);
int drm_gem_vmap(drm_gem_object* obj, dma_buf_map* map);
void drm_gem_vunmap(drm_gem_object* obj, dma_buf_map* map);
void drm_gem_print_info(drm_printer* p, unsigned int indent, const drm_gem_object* obj);

int drm_gem_close_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_gem_flink_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_gem_open_ioctl(drm_device* dev, void* data, drm_file* file);

struct drm_gem_close_rec {
  u32 handle, pad;
};
struct drm_gem_flink_rec {
  u32 handle, name;
};
struct drm_gem_open_rec {
  u32 name, handle;
  u64 size;
};
static_assert(sizeof(drm_gem_open_rec) == 16);

// Map offsets.
inline constexpr unsigned long DRM_FILE_PAGE_OFFSET_START = 0x10000;
inline constexpr unsigned long DRM_FILE_PAGE_OFFSET_SIZE = 0xFFFF0;
void drm_vma_offset_manager_init(drm_vma_offset_manager* mgr, unsigned long page_offset, unsigned long size);
void drm_vma_offset_manager_destroy(drm_vma_offset_manager* mgr);
drm_vma_offset_node* drm_vma_offset_lookup_locked(drm_vma_offset_manager* mgr, unsigned long start,
                                                  unsigned long pages);
[[nodiscard]] int drm_vma_offset_add(drm_vma_offset_manager* mgr, drm_vma_offset_node* node, unsigned long pages);
void drm_vma_offset_remove(drm_vma_offset_manager* mgr, drm_vma_offset_node* node);
[[nodiscard]] int drm_vma_node_allow(drm_vma_offset_node* node, drm_file* tag);
void drm_vma_node_revoke(drm_vma_offset_node* node, drm_file* tag);
bool drm_vma_node_is_allowed(drm_vma_offset_node* node, drm_file* tag);
void drm_vma_node_reset(drm_vma_offset_node* node);
inline bool drm_vma_node_has_offset(const drm_vma_offset_node* node) { return drm_mm_node_allocated(&node->vm_node); }
inline unsigned long drm_vma_node_start(const drm_vma_offset_node* node) {
  return static_cast<unsigned long>(node->vm_node.start);
}
inline u64 drm_vma_node_offset_addr(const drm_vma_offset_node* node) { return node->vm_node.start << 12; }

// Dumb buffers.
struct drm_mode_create_dumb {
  u32 height, width, bpp, flags;
  u32 handle, pitch;
  u64 size;
};
static_assert(sizeof(drm_mode_create_dumb) == 32);
struct drm_mode_map_dumb {
  u32 handle, pad;
  u64 offset;
};
static_assert(sizeof(drm_mode_map_dumb) == 16);
struct drm_mode_destroy_dumb {
  u32 handle;
};

int drm_mode_create_dumb(drm_device* dev, struct drm_mode_create_dumb* args, drm_file* file);
int drm_mode_destroy_dumb(drm_device* dev, u32 handle, drm_file* file);
int drm_mode_create_dumb_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_mmap_dumb_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_destroy_dumb_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
