// The records behind the per-thread DRM files: one client per address space,
// the buffer mappings it made in that address space, and the argument
// records of the DRM file's own requests.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/kernel/list.h"
#include "include/kernel/refcount.h"
#include "orvgfx/drm_thread.h"

namespace orv {

struct ttm_buffer_object;

// One buffer mapped into a program's address space.  Holds one reference to
// the buffer and one pin.
struct user_mapping {
  list_head link;          // in its client's mappings (client-list mutex)
  drm_gem_object* bo;
  u32 user_address;        // from UserAlloc, in the client's address space
  u32 size;                // bytes, a multiple of 4096
};

// One DRM file for each address space that makes DRM requests.
struct drm_thread_client {
  list_head link;          // in the client list (client-list mutex)
  refcount_t refcount;     // the list's reference and one per request in progress
  drm_file* file;
  u32 address_space;       // page-directory base of the creating thread
  u32 owner_pid;           // the creating thread
  list_head mappings;      // client-list mutex
};

// Request records, little-endian, as programs lay them out.
struct [[gnu::packed]] drm_thread_create_rec {  // 22
  u64 size;
  u32 handle;
};
static_assert(sizeof(drm_thread_create_rec) == 12);

struct drm_thread_identity_rec {  // 20
  u8 zero0[2];
  u8 bus, device, function, zero5;
  u16 vendor, device_id, subsystem_vendor, subsystem_id;
  u8 zero14[2];
  u32 class_code;
  u8 revision;
  u8 zero21[3];
};
static_assert(sizeof(drm_thread_identity_rec) == 24);
static_assert(offsetof(drm_thread_identity_rec, vendor) == 6);
static_assert(offsetof(drm_thread_identity_rec, class_code) == 16);

struct drm_thread_map_handle_rec {  // 33
  u32 handle;
  u32 unused;
  u64 reserved;
  u64 size;
  u64 address;
};
static_assert(sizeof(drm_thread_map_handle_rec) == 32);

struct drm_thread_fb_rec {  // 44
  u32 name, width, height, pitch, zero16, crtc_id, zero24;
};
static_assert(sizeof(drm_thread_fb_rec) == 28);

struct drm_thread_mask_rec {  // 46
  u32 handle, x, y, width, height, stride, mask, flags;
};
static_assert(sizeof(drm_thread_mask_rec) == 32);
static_assert(offsetof(drm_thread_mask_rec, mask) == 24);

struct drm_thread_map_rec {  // 61
  u64 offset;
  u64 size;
  u64 address;
};
static_assert(sizeof(drm_thread_map_rec) == 24);

struct drm_thread_unmap_rec {  // 62
  u64 address;
};

struct drm_thread_version_rec {  // 63
  u32 major, minor, patchlevel;
  char name[16];
};
static_assert(sizeof(drm_thread_version_rec) == 28);

// Request codes of the DRM file.
enum drm_thread_code : u32 {
  DRM_THREAD_IDENTITY = 20,
  DRM_THREAD_CREATE = 22,
  DRM_THREAD_CLOSE = 23,
  DRM_THREAD_FLINK = 24,
  DRM_THREAD_OPEN = 25,
  DRM_THREAD_MAP_HANDLE = 33,
  DRM_THREAD_DESKTOP_FB = 44,
  DRM_THREAD_MASK = 46,
  DRM_THREAD_DUMP = 59,
  DRM_THREAD_RELEASE = 60,
  DRM_THREAD_MAP = 61,
  DRM_THREAD_UNMAP = 62,
  DRM_THREAD_VERSION = 63,
  DRM_THREAD_DRIVER_FIRST = 64,
  DRM_THREAD_DRIVER_END = 160,
  DRM_THREAD_DUMB_CREATE = 178,
  DRM_THREAD_DUMB_MAP = 179,
  DRM_THREAD_DUMB_DESTROY = 180,
};

// How long code 46 waits for a buffer's fences before answering -62.
inline constexpr long kDrmThreadFenceWaitTicks = 10 * 100;

// Set after the probe by the GPU report glue; null before.  The CPU-access
// hook moves a buffer the CPU cannot reach to where it can (0 or a negative
// error number; the buffer is reserved).  The dump hook may sleep.
extern int (*drm_thread_cpu_access_hook)(ttm_buffer_object* bo);
extern void (*drm_thread_dump_hook)(drm_device* dev);
// Takes back what a GPU driver request made (a handle, a context, a list)
// when its record could not be written back: `in` is the record as the
// program passed it, `out` as the handler left it.  May sleep.
extern void (*drm_thread_undo_hook)(drm_device* dev, u32 cmd, const void* in, const void* out, drm_file* file);

// Maps the buffer at rec->offset into the caller's address space and writes
// the address to rec->address: 0, -22, -13, -12 or -512.  May sleep.
int user_mapping_create(drm_vma_offset_manager* mgr, drm_thread_client* client, drm_thread_map_rec* rec);
// Undoes one mapping; with free_user the caller's user memory goes too.
void user_mapping_release(user_mapping* mapping, bool free_user);
// The last reference of a client is gone.
void drm_thread_client_free(drm_thread_client* client);

// For tests: the client of an address space (no reference taken), and the
// count of clients in the list.
drm_thread_client* drm_thread_client_find(u32 address_space);
unsigned int drm_thread_client_count();

}  // namespace orv
