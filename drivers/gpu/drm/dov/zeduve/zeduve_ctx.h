// Submission contexts: what a client of the GPU submits through.  A context
// owns one scheduler entity per IP kind and ring (made on first use), keeps
// the finished fences of its recent submissions by sequence number, and
// remembers the reset and VRAM-lost counters it was made under.  Each DRM
// file has a context manager with the file's contexts under small handles.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/gpu_scheduler.h"
#include "include/kernel/idr.h"
#include "include/kernel/mutex.h"
#include "include/kernel/refcount.h"
#include "include/kernel/spinlock.h"

namespace orv {

struct drm_file;
struct zeduve_fpriv;

inline constexpr u32 ZEDUVE_CTX_MAX_HW_IP = 9;    // IP kinds 0 to 8
inline constexpr u32 ZEDUVE_MAX_ENTITY_NUM = 4;   // entities per kind at most
// Fence slots per entity: the driver setting zeduve_sched_jobs (a power of
// two, zeduve.h); at most this many submissions of one entity are unfinished.
inline u32 zeduve_ctx_fence_slots() { return static_cast<u32>(zeduve_sched_jobs); }
// Entities per IP kind.
extern const u32 zeduve_ctx_num_entities[ZEDUVE_CTX_MAX_HW_IP];

// Context priorities of the requests.
enum : s32 {
  ZEDUVE_CTX_PRIORITY_UNSET = -2048,
  ZEDUVE_CTX_PRIORITY_VERY_LOW = -1023,
  ZEDUVE_CTX_PRIORITY_LOW = -512,
  ZEDUVE_CTX_PRIORITY_NORMAL = 0,
  ZEDUVE_CTX_PRIORITY_HIGH = 512,
  ZEDUVE_CTX_PRIORITY_VERY_HIGH = 1023,
};
inline constexpr int DRM_SCHED_PRIORITY_UNSET = -2;

struct zeduve_ctx_entity {
  u64 sequence;            // next submission number, from 1
  drm_sched_entity entity;
  dma_fence* fences[];     // zeduve_sched_jobs slots, index = sequence & (zeduve_sched_jobs - 1)
};

struct zeduve_ctx {
  kref refcount;
  zeduve_device* adev;
  u32 reset_counter;
  u32 reset_counter_query;
  u32 vram_lost_counter;
  spinlock_t ring_lock;    // sequence and fences of all entities
  zeduve_ctx_entity* entities[ZEDUVE_CTX_MAX_HW_IP][ZEDUVE_MAX_ENTITY_NUM];
  bool preamble_presented;
  int init_priority;
  int override_priority;   // DRM_SCHED_PRIORITY_UNSET: none
  mutex lock;              // held by a submission
  drm_sched_atomic guilty; // set by the scheduler when a job of this context hung
  u64 ras_counter_ce;
  u64 ras_counter_ue;
};

struct zeduve_ctx_mgr {
  zeduve_device* adev;
  mutex lock;
  idr ctx_handles;         // 1 to 4095
  bool initialized;
};

// "ZEDUVE_CTX" (16 bytes; the output overwrites the input).
enum : u32 {
  ZEDUVE_CTX_OP_ALLOC_CTX = 1,
  ZEDUVE_CTX_OP_FREE_CTX = 2,
  ZEDUVE_CTX_OP_QUERY_STATE = 3,
  ZEDUVE_CTX_OP_QUERY_STATE2 = 4,
};
inline constexpr u32 ZEDUVE_CTX_NO_RESET = 0;
inline constexpr u32 ZEDUVE_CTX_UNKNOWN_RESET = 3;
inline constexpr u64 ZEDUVE_CTX_QUERY2_FLAGS_RESET = 1;
inline constexpr u64 ZEDUVE_CTX_QUERY2_FLAGS_VRAMLOST = 2;
inline constexpr u64 ZEDUVE_CTX_QUERY2_FLAGS_GUILTY = 4;
inline constexpr u64 ZEDUVE_CTX_QUERY2_FLAGS_RAS_CE = 8;
inline constexpr u64 ZEDUVE_CTX_QUERY2_FLAGS_RAS_UE = 16;

union drm_zeduve_ctx {
  struct {
    u32 op;
    u32 flags;
    u32 ctx_id;
    s32 priority;
  } in;
  union {
    struct {
      u32 ctx_id;
      u32 _pad;
    } alloc;
    struct {
      u64 flags;
      u32 hangs;
      u32 reset_status;
    } state;
  } out;
};
static_assert(sizeof(drm_zeduve_ctx) == 16);
static_assert(offsetof(drm_zeduve_ctx, out.state.hangs) == 8 && offsetof(drm_zeduve_ctx, out.state.reset_status) == 12);

// "ZEDUVE_SCHED" (16 bytes in).
struct drm_zeduve_sched {
  u32 op;      // 1 every context of a process's file, 2 one context
  u32 fd;
  s32 priority;
  u32 ctx_id;
};
static_assert(sizeof(drm_zeduve_sched) == 16);

// Scheduler priority of a context priority; DRM_SCHED_PRIORITY_UNSET for
// unset; -22 (after a warning) for any other number.
int zeduve_to_sched_priority(s32 priority);

int zeduve_ctx_ioctl(drm_device* dev, void* data, drm_file* file);
int zeduve_sched_ioctl(drm_device* dev, void* data, drm_file* file);

zeduve_ctx* zeduve_ctx_get(zeduve_fpriv* fpriv, u32 id);
int zeduve_ctx_put(zeduve_ctx* ctx);
[[nodiscard]] int zeduve_ctx_get_entity(zeduve_ctx* ctx, u32 hw_ip, u32 instance, u32 ring, drm_sched_entity** entity);
void zeduve_ctx_add_fence(zeduve_ctx* ctx, drm_sched_entity* entity, dma_fence* fence, u64* seq);
dma_fence* zeduve_ctx_get_fence(zeduve_ctx* ctx, drm_sched_entity* entity, u64 seq);
[[nodiscard]] int zeduve_ctx_wait_prev_fence(zeduve_ctx* ctx, drm_sched_entity* entity);
void zeduve_ctx_priority_override(zeduve_ctx* ctx, int priority);

void zeduve_ctx_mgr_init(zeduve_ctx_mgr* mgr, zeduve_device* adev);
long zeduve_ctx_mgr_entity_flush(zeduve_ctx_mgr* mgr, long timeout);
void zeduve_ctx_mgr_fini(zeduve_ctx_mgr* mgr);
// How long the submissions still in the fence slots of one IP kind's ring
// have run, summed over the manager's contexts (ring above 3: 0).
void zeduve_ctx_mgr_usage(zeduve_ctx_mgr* mgr, u32 hw_ip, u32 ring, s64* elapsed_ns);
// What the flush of a DRM file calls: the file's context manager flush.
long zeduve_ctx_mgr_entity_flush(zeduve_fpriv* fpriv, long timeout);

}  // namespace orv
