// PASIDs and VMIDs: the address-space names that interrupt vectors and fault
// reports carry, and the hardware page-table contexts of each VM hub that
// jobs run in.  PASIDs come from one allocator for the whole driver; each
// hub has a VMID manager that hands its VMIDs to jobs (reuse, a reserved
// VMID, the least recently used idle one, or a fence to wait for).
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/types.h"

namespace orv {

struct dma_fence;
struct dma_resv;
struct zeduve_device;
struct zeduve_ring;
struct zeduve_job;
struct zeduve_vm;

// A collection of fences a piece of GPU work waits for (zeduve_job.h has
// its operations); here because every VMID keeps one.
struct zeduve_sync_entry;
struct zeduve_sync {
  zeduve_sync_entry* fences[16];
  dma_fence* last_vm_update;
};

inline constexpr u32 ZEDUVE_NUM_VMID = 16;
inline constexpr u32 ZEDUVE_VMID_HUBS = 3;

// One hardware VMID of a hub and what its hardware context was last told.
struct zeduve_vmid {
  list_head list;               // in the manager's ids_lru; self-linked while reserved
  zeduve_sync active;           // jobs that use or used it
  dma_fence* last_flush;        // last VM flush into it; null forces a flush
  u64 owner;                    // fence context of the last user VM's immediate entity; 0 nobody
  u64 pd_gpu_addr;
  dma_fence* flushed_updates;   // last page-table update covered by a flush
  u32 current_gpu_reset_count;
  u32 gds_base, gds_size, gws_base, gws_size, oa_base, oa_size;
  u32 pasid;
  dma_fence* pasid_mapping;
};

struct zeduve_vmid_mgr {
  mutex lock;                   // every VMID of the hub: grab, reservation, resets
  u32 num_ids;                  // VMIDs 1 .. num_ids - 1 are managed here
  list_head ids_lru;            // least recently used first
  zeduve_vmid ids[ZEDUVE_NUM_VMID];
  s32 reserved_vmid_num;        // atomic
};

// A PASID of at most `bits` bits (more than 31 counts as 31): the lowest
// free one of the widest range first; -22 for 0 bits, -28 when all are used.
[[nodiscard]] int zeduve_pasid_alloc(unsigned int bits);
void zeduve_pasid_free(u32 pasid);
// Frees the PASID once every fence of `resv` has signalled (at once when it
// has none).  May sleep when memory is short.
void zeduve_pasid_free_delayed(dma_resv* resv, u32 pasid);

void zeduve_vmid_mgr_init(zeduve_device* adev);
void zeduve_vmid_mgr_fini(zeduve_device* adev);
// Gives the job a VMID, or adds to `sync` a fence to wait for before asking
// again.  0 or -12.  Thread context (the job's dependency callback).
[[nodiscard]] int zeduve_vmid_grab(zeduve_vm* vm, zeduve_ring* ring, zeduve_sync* sync, dma_fence* fence,
                                   zeduve_job* job);
bool zeduve_vmid_had_gpu_reset(zeduve_device* adev, zeduve_vmid* id);
[[nodiscard]] int zeduve_vmid_alloc_reserved(zeduve_device* adev, zeduve_vm* vm, u32 vmhub);
void zeduve_vmid_free_reserved(zeduve_device* adev, zeduve_vm* vm, u32 vmhub);
void zeduve_vmid_reset(zeduve_device* adev, u32 vmhub, u32 vmid);
void zeduve_vmid_reset_all(zeduve_device* adev);

}  // namespace orv
