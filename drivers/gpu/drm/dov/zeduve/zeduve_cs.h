// Command submission: the "ZEDUVE_CS" request with its chunk formats, the
// parser state of one request, the buffer-move throttle, and the requests
// that wait for submissions or turn them into sync objects.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_bo_list.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "include/kernel/mutex.h"

namespace orv {

struct drm_file;
struct drm_syncobj;
struct zeduve_job;
struct zeduve_bo_va_mapping;

// The request record (24 bytes; the output overwrites the input).
union drm_zeduve_cs {
  struct {
    u32 ctx_id;
    u32 bo_list_handle;
    u32 num_chunks;
    u32 flags;
    u64 chunks;   // program address of num_chunks 64-bit chunk addresses
  } in;
  struct {
    u64 handle;
  } out;
};
static_assert(sizeof(drm_zeduve_cs) == 24);

// Chunk header, at each address of the chunk array.
struct drm_zeduve_cs_chunk {
  u32 chunk_id;
  u32 length_dw;
  u64 chunk_data;
};
static_assert(sizeof(drm_zeduve_cs_chunk) == 16);

enum : u32 {
  ZEDUVE_CHUNK_ID_IB = 1,
  ZEDUVE_CHUNK_ID_FENCE = 2,
  ZEDUVE_CHUNK_ID_DEPENDENCIES = 3,
  ZEDUVE_CHUNK_ID_SYNCOBJ_IN = 4,
  ZEDUVE_CHUNK_ID_SYNCOBJ_OUT = 5,
  ZEDUVE_CHUNK_ID_BO_HANDLES = 6,
  ZEDUVE_CHUNK_ID_SCHEDULED_DEPENDENCIES = 7,
  ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_WAIT = 8,
  ZEDUVE_CHUNK_ID_SYNCOBJ_TIMELINE_SIGNAL = 9,
};

struct drm_zeduve_cs_chunk_ib {
  u32 _pad;
  u32 flags;
  u64 va_start;
  u32 ib_bytes;
  u32 ip_type;
  u32 ip_instance;
  u32 ring;
};
static_assert(sizeof(drm_zeduve_cs_chunk_ib) == 32 && offsetof(drm_zeduve_cs_chunk_ib, ib_bytes) == 16);

struct drm_zeduve_cs_chunk_fence {
  u32 handle;
  u32 offset;
};
static_assert(sizeof(drm_zeduve_cs_chunk_fence) == 8);

struct drm_zeduve_cs_chunk_dep {
  u32 ip_type;
  u32 ip_instance;
  u32 ring;
  u32 ctx_id;
  u64 handle;
};
static_assert(sizeof(drm_zeduve_cs_chunk_dep) == 24);

struct drm_zeduve_cs_chunk_sem {
  u32 handle;
};

struct drm_zeduve_cs_chunk_syncobj {
  u32 handle;
  u32 flags;
  u64 point;
};
static_assert(sizeof(drm_zeduve_cs_chunk_syncobj) == 16);

// Chunk copies of one request.
struct zeduve_cs_chunk {
  u32 chunk_id;
  u32 length_dw;
  void* kdata;
};

// A sync object the submission signals.
struct zeduve_cs_post_dep {
  drm_syncobj* syncobj;
  dma_fence_chain* chain;
  u64 point;
};

struct zeduve_cs_parser {
  zeduve_device* adev;
  drm_file* filp;
  zeduve_ctx* ctx;
  u32 nchunks;
  zeduve_cs_chunk* chunks;
  zeduve_job* job;
  drm_sched_entity* entity;
  zeduve_bo_list* bo_list;
  list_head validated;
  list_head duplicates;
  zeduve_bo_list_entry vm_pd;
  zeduve_bo_list_entry uf_entry;
  ww_acquire_ctx ticket;
  bool reserved;
  u64 bytes_moved_threshold;
  u64 bytes_moved_vis_threshold;
  u64 bytes_moved;
  u64 bytes_moved_vis;
  dma_fence* fence;
  u32 num_post_deps;
  zeduve_cs_post_dep* post_deps;
};

// Bounds of what a request copies: a copy of 2^31 bytes or more is refused.
inline constexpr u64 ZEDUVE_CS_MAX_COPY = 0x80000000ull;

int zeduve_cs_ioctl(drm_device* dev, void* data, drm_file* filp);
[[nodiscard]] int zeduve_cs_find_mapping(zeduve_cs_parser* parser, u64 addr, zeduve_bo** bo,
                                         zeduve_bo_va_mapping** mapping);
void zeduve_cs_report_moved_bytes(zeduve_device* adev, u64 num_bytes, u64 num_vis_bytes);
// The two move thresholds of a submission, in bytes.
void zeduve_cs_get_threshold_for_moves(zeduve_device* adev, u64* max_bytes, u64* max_vis_bytes);

// --- submission waits and fence export -----------------------------------------

// A submission's name (24 bytes).
struct drm_zeduve_fence {
  u32 ctx_id;
  u32 ip_type;
  u32 ip_instance;
  u32 ring;
  u64 seq_no;   // all ones: the latest submission
};
static_assert(sizeof(drm_zeduve_fence) == 24);

union drm_zeduve_wait_cs {
  struct {
    u64 handle;
    u64 timeout;   // absolute, ns of the monotonic clock
    u32 ip_type;
    u32 ip_instance;
    u32 ring;
    u32 ctx_id;
  } in;
  struct {
    u64 status;    // 0 finished, 1 time-out
  } out;
};
static_assert(sizeof(drm_zeduve_wait_cs) == 32);

union drm_zeduve_wait_fences {
  struct {
    u64 fences;
    u32 fence_count;
    u32 wait_all;
    u64 timeout_ns;
  } in;
  struct {
    u32 status;          // 1 the wait was satisfied, 0 time-out
    u32 first_signaled;
  } out;
};
static_assert(sizeof(drm_zeduve_wait_fences) == 24);

enum : u32 {
  ZEDUVE_FENCE_TO_HANDLE_GET_SYNCOBJ = 0,
  ZEDUVE_FENCE_TO_HANDLE_GET_SYNCOBJ_FD = 1,
  ZEDUVE_FENCE_TO_HANDLE_GET_SYNC_FILE_FD = 2,
};
union drm_zeduve_fence_to_handle {
  struct {
    drm_zeduve_fence fence;
    u32 what;
    u32 pad;
  } in;
  struct {
    u32 handle;
  } out;
};
static_assert(sizeof(drm_zeduve_fence_to_handle) == 32);

// The most names whose 24-byte records fit in 32 bits.
inline constexpr u32 ZEDUVE_WAIT_FENCES_MAX = 178956970;

int zeduve_wait_cs_ioctl(drm_device* dev, void* data, drm_file* filp);
int zeduve_wait_fences_ioctl(drm_device* dev, void* data, drm_file* filp);
int zeduve_fence_to_handle_ioctl(drm_device* dev, void* data, drm_file* filp);
dma_fence* zeduve_cs_get_fence(zeduve_device* adev, drm_file* filp, const drm_zeduve_fence* user);

}  // namespace orv
