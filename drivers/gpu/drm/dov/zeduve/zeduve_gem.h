// GEM objects of program buffers and the buffer requests of the "DISPLAY"
// service's DRM files: creation, CPU-mapping offsets, metadata, waits,
// placement changes, user pointers, dumb buffers and the forced release of
// every handle at teardown.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/drm/drm_gem.h"

namespace orv {

struct drm_file;
struct vm_fault;

// Request records (little-endian; input and output share the record).
union drm_zeduve_gem_create {
  struct {
    u64 bo_size;
    u64 alignment;
    u64 domains;
    u64 domain_flags;
  } in;
  struct {
    u32 handle;
    u32 _pad;
  } out;
};
static_assert(sizeof(drm_zeduve_gem_create) == 32);

union drm_zeduve_gem_mmap {
  struct {
    u32 handle;
    u32 _pad;
  } in;
  struct {
    u64 addr_ptr;
  } out;
};
static_assert(sizeof(drm_zeduve_gem_mmap) == 8);

inline constexpr u32 ZEDUVE_GEM_METADATA_OP_SET_METADATA = 1;
inline constexpr u32 ZEDUVE_GEM_METADATA_OP_GET_METADATA = 2;
struct drm_zeduve_gem_metadata {
  u32 handle;
  u32 op;
  struct {
    u64 flags;
    u64 tiling_info;
    u32 data_size_bytes;
    u32 data[64];
    u32 _pad;   // to 288 bytes on every target
  } data;
};
static_assert(sizeof(drm_zeduve_gem_metadata) == 288);
static_assert(offsetof(drm_zeduve_gem_metadata, data.data_size_bytes) == 24);
static_assert(offsetof(drm_zeduve_gem_metadata, data.data) == 28);

union drm_zeduve_gem_wait_idle {
  struct {
    u32 handle;
    u32 flags;
    u64 timeout;   // absolute, ns of the monotonic clock
  } in;
  struct {
    u32 status;    // 1 still busy, 0 idle
    u32 domain;
  } out;
};
static_assert(sizeof(drm_zeduve_gem_wait_idle) == 16);

inline constexpr u32 ZEDUVE_GEM_OP_GET_GEM_CREATE_INFO = 0;
inline constexpr u32 ZEDUVE_GEM_OP_SET_PLACEMENT = 1;
struct drm_zeduve_gem_op {
  u32 handle;
  u32 op;
  u64 value;
};
static_assert(sizeof(drm_zeduve_gem_op) == 16);

// The VA request: map, unmap, clear or replace a range of the file's VM.
inline constexpr u32 ZEDUVE_VA_OP_MAP = 1;
inline constexpr u32 ZEDUVE_VA_OP_UNMAP = 2;
inline constexpr u32 ZEDUVE_VA_OP_CLEAR = 3;
inline constexpr u32 ZEDUVE_VA_OP_REPLACE = 4;
inline constexpr u32 ZEDUVE_VM_DELAY_UPDATE = 0x1;
inline constexpr u32 ZEDUVE_VM_PAGE_READABLE = 0x2;
inline constexpr u32 ZEDUVE_VM_PAGE_WRITEABLE = 0x4;
inline constexpr u32 ZEDUVE_VM_PAGE_EXECUTABLE = 0x8;
inline constexpr u32 ZEDUVE_VM_PAGE_PRT = 0x10;
inline constexpr u32 ZEDUVE_VM_MTYPE_MASK = 0x1E0;
struct drm_zeduve_gem_va {
  u32 handle;
  u32 _pad;
  u32 operation;
  u32 flags;
  u64 va_address;
  u64 offset_in_bo;
  u64 map_size;
};
static_assert(sizeof(drm_zeduve_gem_va) == 40);
static_assert(offsetof(drm_zeduve_gem_va, operation) == 8 && offsetof(drm_zeduve_gem_va, va_address) == 16);
static_assert(offsetof(drm_zeduve_gem_va, offset_in_bo) == 24 && offsetof(drm_zeduve_gem_va, map_size) == 32);

inline constexpr u32 ZEDUVE_GEM_USERPTR_READONLY = 0x1;
inline constexpr u32 ZEDUVE_GEM_USERPTR_ANONONLY = 0x2;
inline constexpr u32 ZEDUVE_GEM_USERPTR_VALIDATE = 0x4;
inline constexpr u32 ZEDUVE_GEM_USERPTR_REGISTER = 0x8;
struct drm_zeduve_gem_userptr {
  u64 addr;
  u64 size;
  u32 flags;
  u32 handle;
};
static_assert(sizeof(drm_zeduve_gem_userptr) == 24);

// The creation flags a program may ask for.
inline constexpr u64 ZEDUVE_GEM_CREATE_USER_FLAGS = 0x4CF;

// The GEM object operations of every program buffer.
extern const drm_gem_object_funcs zeduve_gem_object_funcs;

// A program buffer of `size` bytes (`alignment` bytes) whose preferred and
// allowed domain is `initial_domain`; its GEM object in *obj with one
// reference.  0 or -errno.
[[nodiscard]] int zeduve_gem_object_create(zeduve_device* adev, unsigned long size, int alignment,
                                           u32 initial_domain, u64 flags, ttm_bo_type type, dma_resv* resv,
                                           drm_gem_object** obj);
void zeduve_gem_object_free(drm_gem_object* obj);
int zeduve_gem_object_open(drm_gem_object* obj, drm_file* file);
void zeduve_gem_object_close(drm_gem_object* obj, drm_file* file);
int zeduve_gem_fault(vm_fault* vmf);
// Drops every handle still open at teardown, warning about each file and buffer.
void zeduve_gem_force_release(zeduve_device* adev);

int zeduve_gem_create_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_gem_mmap_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_gem_metadata_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_gem_wait_idle_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_gem_op_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_gem_va_ioctl(drm_device* dev, void* data, drm_file* file);
// The entry flags of a VA request's flags.
u64 zeduve_gem_va_map_flags(zeduve_device* adev, u32 flags);
int zeduve_gem_userptr_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_mode_dumb_create(drm_file* file, drm_device* dev, struct drm_mode_create_dumb* args);
int zeduve_mode_dumb_mmap(drm_file* file, drm_device* dev, u32 handle, u64* offset);

// The buffer-move benchmark (test numbers 1 to 8) and test.
void zeduve_benchmark(zeduve_device* adev, int test_number);
void zeduve_test_moves(zeduve_device* adev);

}  // namespace orv
