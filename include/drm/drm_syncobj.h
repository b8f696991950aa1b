// Sync objects: reference-counted containers for a fence (binary) or for the
// head of a fence chain (timeline), named by per-file handles, and the
// requests that create, wait for, signal, reset, query and transfer them.
#pragma once

#include "include/drm/drm_file.h"
#include "include/kernel/dma-fence-array.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/list.h"
#include "include/kernel/refcount.h"
#include "include/kernel/spinlock.h"

namespace orv {

struct task_record;
struct file;

struct drm_syncobj {
  kref refcount;     // handles, exported files and holders
  dma_fence* fence;  // current fence; a timeline's newest chain link; none when fresh or reset
  list_head cb_list; // waiters for a fence to appear (syncobj_wait_entry)
  spinlock_t lock;   // guards fence changes and cb_list
};

// One waited-for object on the waiter's side; exists only during a wait.
struct syncobj_wait_entry {
  list_head node;       // in the object's cb_list while queued
  task_record* task;    // the waiting task
  dma_fence* fence;     // the fence found for the wait, none until then
  dma_fence_cb fence_cb;
  u64 point;            // timeline point, 0 for binary waits
};

// Creation, wait, handle-to-descriptor, descriptor-to-handle and query flags.
inline constexpr u32 DRM_SYNCOBJ_CREATE_SIGNALED = 0x1;
inline constexpr u32 DRM_SYNCOBJ_HANDLE_TO_FD_FLAGS_EXPORT_SYNC_FILE = 0x1;
inline constexpr u32 DRM_SYNCOBJ_FD_TO_HANDLE_FLAGS_IMPORT_SYNC_FILE = 0x1;
inline constexpr u32 DRM_SYNCOBJ_WAIT_FLAGS_WAIT_ALL = 0x1;
inline constexpr u32 DRM_SYNCOBJ_WAIT_FLAGS_WAIT_FOR_SUBMIT = 0x2;
inline constexpr u32 DRM_SYNCOBJ_WAIT_FLAGS_WAIT_AVAILABLE = 0x4;
inline constexpr u32 DRM_SYNCOBJ_QUERY_FLAGS_LAST_SUBMITTED = 0x1;

// Request records, as programs lay them out (pointers are 64-bit fields of
// which this system uses the low 32 bits).
struct drm_syncobj_create {
  u32 handle;
  u32 flags;
};
static_assert(sizeof(struct drm_syncobj_create) == 8);
struct drm_syncobj_destroy {
  u32 handle;
  u32 pad;
};
static_assert(sizeof(drm_syncobj_destroy) == 8);
struct drm_syncobj_handle {
  u32 handle;
  u32 flags;
  s32 fd;
  u32 pad;
};
static_assert(sizeof(drm_syncobj_handle) == 16);
struct drm_syncobj_wait {
  u64 handles;
  s64 timeout_nsec;
  u32 count_handles;
  u32 flags;
  u32 first_signaled;
  u32 pad;
};
static_assert(sizeof(drm_syncobj_wait) == 32);
struct drm_syncobj_array {
  u64 handles;
  u32 count_handles;
  u32 pad;
};
static_assert(sizeof(drm_syncobj_array) == 16);
struct drm_syncobj_timeline_wait {
  u64 handles;
  u64 points;
  s64 timeout_nsec;
  u32 count_handles;
  u32 flags;
  u32 first_signaled;
  u32 pad;
};
static_assert(sizeof(drm_syncobj_timeline_wait) == 40);
struct drm_syncobj_timeline_array {
  u64 handles;
  u64 points;
  u32 count_handles;
  u32 flags;
};
static_assert(sizeof(drm_syncobj_timeline_array) == 24);
struct drm_syncobj_transfer {
  u32 src_handle;
  u32 dst_handle;
  u64 src_point;
  u64 dst_point;
  u32 flags;
  u32 pad;
};
static_assert(sizeof(drm_syncobj_transfer) == 32);
static_assert(offsetof(drm_syncobj_transfer, src_point) == 8 && offsetof(drm_syncobj_transfer, flags) == 24);
static_assert(offsetof(drm_syncobj_timeline_wait, timeout_nsec) == 16 &&
              offsetof(drm_syncobj_timeline_wait, first_signaled) == 32);

// References.  The last put frees the object (its fence is released).
void drm_syncobj_free(kref* kref);
inline void drm_syncobj_get(drm_syncobj* obj) { kref_get(&obj->refcount); }
inline void drm_syncobj_put(drm_syncobj* obj) { kref_put(&obj->refcount, drm_syncobj_free); }
// The current fence with a reference, or none.
dma_fence* drm_syncobj_fence_get(drm_syncobj* syncobj);

// Kernel operations (the GPU driver's submission and the file code).
[[nodiscard]] int drm_syncobj_create(drm_syncobj** out, u32 flags, dma_fence* fence);
[[nodiscard]] int drm_syncobj_get_handle(drm_file* file, drm_syncobj* syncobj, u32* handle);
[[nodiscard]] int drm_syncobj_get_fd(drm_syncobj* syncobj, int* fd);

// The anonymous "syncobj_file" that exports an object to a descriptor: its
// private data is the object, holding one reference, and its only operation
// is the release, which drops that reference.
struct drm_syncobj_file_operations {
  int (*release)(void* private_data);  // the file's last reference went; may sleep
};
extern const drm_syncobj_file_operations drm_syncobj_file_fops;
int drm_syncobj_file_release(void* private_data);
// The file record for syncobj with the file's reference taken, or an error
// pointer with no reference taken (anonymous files answer -38 here).
struct file* drm_syncobj_file_create(drm_syncobj* syncobj);
drm_syncobj* drm_syncobj_find(drm_file* file, u32 handle);
void drm_syncobj_replace_fence(drm_syncobj* syncobj, dma_fence* fence);
void drm_syncobj_add_point(drm_syncobj* syncobj, dma_fence_chain* chain, dma_fence* fence, u64 point);
// 0, -2, -22, -62 or -512; *fence is none on failure.
[[nodiscard]] int drm_syncobj_find_fence(drm_file* file, u32 handle, u64 point, u64 flags, dma_fence** fence);
void drm_syncobj_open(drm_file* file);
void drm_syncobj_release(drm_file* file);
// An absolute monotonic time in ns as the ticks left until it.
long drm_timeout_abs_to_jiffies(s64 timeout_nsec);

// Request handlers.
int drm_syncobj_create_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_destroy_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_handle_to_fd_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_fd_to_handle_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_transfer_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_wait_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_timeline_wait_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_reset_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_signal_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_timeline_signal_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_syncobj_query_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
