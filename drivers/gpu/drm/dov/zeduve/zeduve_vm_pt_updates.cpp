// The two page-table update backends of a VM.  The CPU backend writes the
// entries through a kernel mapping of the table and flushes the host data
// path; the copy-engine backend builds the copy engine's page-table commands
// into an IB (commands from the start, staged entries from the end) and
// submits it as a job on one of the VM's two entities.
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "runtime/os/cpu.h"

namespace orv {

// Writes page-table entries for a VM either with the CPU or through copy-engine jobs, both offered
// as the same table of four calls. Tables are made reachable with map_table; an update then runs
// prepare once, update for each run of entries and commit last. The zeduve_vm_update_params carry
// the state between the calls: the job being filled, num_dw_left as the lower edge of the staged
// entries, and pages_addr. With pages_addr set, the address given to update is a byte offset
// selecting an element of that array, otherwise it is the address to write.
u64 zeduve_vm_map_gart(const dma_addr_t* pages_addr, u64 addr) {
  const u64 result = pages_addr[addr >> ZEDUVE_GPU_PAGE_SHIFT];
  return result & ~u64{ZEDUVE_GPU_PAGE_SIZE - 1};
}

// ---- CPU backend --------------------------------------------------------------------------

namespace {

// The pointer is dropped because zeduve_vm_cpu_update asks for it again with zeduve_bo_kptr;
// without a mapping that update fails with -EINVAL.
int zeduve_vm_cpu_map_table(zeduve_bo_vm* table) {
  void* ptr = nullptr;
  return zeduve_bo_kmap(&table->bo, &ptr);
}

// No job exists here to carry dependencies, so the CPU waits on the spot; a null resv means there
// is nothing to wait for.
int zeduve_vm_cpu_prepare(zeduve_vm_update_params* p, dma_resv* resv, u32 sync_mode) {
  if (!resv) return 0;
  return zeduve_bo_sync_wait_resv(p->adev, resv, sync_mode, p->vm, true);
}

int zeduve_vm_cpu_update(zeduve_vm_update_params* p, zeduve_bo_vm* table, u64 pe, u64 addr, unsigned count, u32 incr,
                         u64 flags) {
  // A pending move of the table itself must finish first, or it could overwrite the entries stored
  // below.
  dma_fence* moving = table->bo.tbo.moving;
  if (moving) {
    const long r = dma_fence_wait(moving, true);
    if (r < 0) return static_cast<int>(r);
  }
  u8* base = static_cast<u8*>(zeduve_bo_kptr(&table->bo));
  if (!base) return -EINVAL;
  void* dst = base + pe;
  for (unsigned i = 0; i < count; ++i) {
    const u64 value = p->pages_addr ? zeduve_vm_map_gart(p->pages_addr, addr) : addr;
    (void)zeduve_gmc_write_pte(p->adev, dst, i, value, flags);
    addr += incr;
  }
  return 0;
}

// The caller's fence slot stays untouched, as the entries are already stored. The barrier orders
// those stores before the flush.
int zeduve_vm_cpu_commit(zeduve_vm_update_params* p, dma_fence**) {
  cpu::mfence();
  zeduve_device_flush_hdp(p->adev, nullptr);
  return 0;
}

}  // namespace

constinit const zeduve_vm_update_funcs zeduve_vm_cpu_funcs = {
    .map_table = zeduve_vm_cpu_map_table,
    .prepare = zeduve_vm_cpu_prepare,
    .update = zeduve_vm_cpu_update,
    .commit = zeduve_vm_cpu_commit,
};

// ---- copy-engine backend ----------------------------------------------------------------

namespace {

constexpr u32 kNewJobDw = ZEDUVE_VM_SDMA_MIN_NUM_DW;
constexpr u32 kCommitBelowDw = 32;
// Dwords kept free between the commands and the staged entries, so that the padding added at
// commit does not reach the entries.
constexpr u32 kStagingSpareDw = 7;

zeduve_ib_pool_type pool_of(const zeduve_vm_update_params* p) {
  return p->immediate ? ZEDUVE_IB_POOL_IMMEDIATE : ZEDUVE_IB_POOL_DELAYED;
}

int zeduve_vm_sdma_map_table(zeduve_bo_vm* table) {
  int r = zeduve_ttm_alloc_gart(&table->bo.tbo);
  if (r) return r;
  if (table->shadow) r = zeduve_ttm_alloc_gart(&table->shadow->tbo);
  return r;
}

// The job is allocated even without a resv. If syncing fails it stays in p->job, and the caller's
// error path frees it.
int zeduve_vm_sdma_prepare(zeduve_vm_update_params* p, dma_resv* resv, u32 sync_mode) {
  int r = zeduve_job_alloc_with_ib(p->adev, kNewJobDw * 4, pool_of(p), &p->job);
  if (r) return r;
  p->num_dw_left = kNewJobDw;
  if (!resv) return 0;
  return zeduve_sync_resv(p->adev, &p->job->sync, resv, sync_mode, p->vm);
}

// Gives up p->job on every path and nulls it, so the caller's cleanup cannot free it a second
// time. The new fence goes to last_unlocked for an unlocked update, otherwise into the root's
// reservation.
int zeduve_vm_sdma_commit(zeduve_vm_update_params* p, dma_fence** fence) {
  zeduve_vm* vm = p->vm;
  drm_sched_entity* entity = p->immediate ? &vm->immediate : &vm->delayed;
  zeduve_ring* ring = container_of(entity->rq->sched, zeduve_ring, sched);
  zeduve_ib* ib = &p->job->ibs[0];
  if (!ib->length_dw) printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_vm_sdma: empty IB\n");
  // Padding can lengthen the IB, so it has to come before the overflow check.
  if (ring->funcs->pad_ib) ring->funcs->pad_ib(ring, ib);
  if (ib->length_dw > p->num_dw_left) {
    // The commands ran into the staged entries: the job would write wrong
    // entries, so it is dropped and the update fails.
    printk(KERN_WARNING "WARNING: at drivers/gpu/drm/dov/zeduve/zeduve_vm_sdma: IB overflow\n");
    zeduve_job_free(p->job);
    p->job = nullptr;
    return -EINVAL;
  }
  dma_fence* f = nullptr;
  int r = zeduve_job_submit(p->job, entity, ZEDUVE_FENCE_OWNER_VM, &f);
  if (r) {
    zeduve_job_free(p->job);
    p->job = nullptr;
    return r;
  }
  p->job = nullptr;
  if (p->unlocked) {
    dma_fence* old = vm->last_unlocked;
    vm->last_unlocked = dma_fence_get(f);
    dma_fence_put(old);
  } else {
    zeduve_bo_fence(vm->root.bo, f, true);
  }
  // The swap hands the new fence to the caller and leaves the old one in f, whose reference is
  // dropped below. An immediate update leaves the caller's slot as it was.
  if (fence && !p->immediate) {
    dma_fence* tmp = *fence;
    *fence = f;
    f = tmp;
  }
  dma_fence_put(f);
  return 0;
}

// Copies bit 47 into the upper 16 bits: 0x0000800000000000 becomes 0xFFFF800000000000.
u64 table_address(zeduve_bo* bo, u64 pe) {
  u64 a = pe + zeduve_bo_gpu_offset_no_check(bo);
  if (a & (1ull << 47)) a |= 0xFFFF000000000000ull;
  return a;
}

void zeduve_vm_sdma_set_ptes(zeduve_vm_update_params* p, zeduve_bo* bo, u64 pe, u64 addr, unsigned count, u32 incr,
                             u64 flags) {
  const zeduve_vm_pte_funcs* f = p->adev->vm_manager.vm_pte_funcs;
  zeduve_ib* ib = &p->job->ibs[0];
  const u64 dst = table_address(bo, pe);
  if (count < 3) f->write_pte(ib, dst, addr | flags, count, incr);
  else f->set_pte_pde(ib, dst, addr, count, incr, flags);
}

void zeduve_vm_sdma_copy_ptes(zeduve_vm_update_params* p, zeduve_bo* bo, u64 pe, unsigned count) {
  zeduve_ib* ib = &p->job->ibs[0];
  const u64 src = ib->gpu_addr + 4ull * p->num_dw_left;
  p->adev->vm_manager.vm_pte_funcs->copy_pte(ib, table_address(bo, pe), src, count);
}

int zeduve_vm_sdma_update(zeduve_vm_update_params* p, zeduve_bo_vm* table, u64 pe, u64 addr, unsigned count, u32 incr,
                          u64 flags) {
  zeduve_bo* bo = &table->bo;
  if (bo->tbo.moving) {
    const int r = zeduve_sync_add_fence(&p->job->sync, bo->tbo.moving);
    if (r) return r;
  }
  const u32 copy_dw = p->adev->vm_manager.vm_pte_funcs->copy_pte_num_dw;
  do {
    zeduve_ib* ib = &p->job->ibs[0];
    u32 ndw = p->num_dw_left > ib->length_dw ? p->num_dw_left - ib->length_dw : 0;
    if (ndw < kCommitBelowDw) {
      int r = zeduve_vm_sdma_commit(p, nullptr);
      if (r) return r;
      // A staged entry takes two dwords, so 100 entries ask for 32 + 200 = 232 before clamping.
      // Entries that do not fit are left to further rounds of the loop.
      u32 n = kCommitBelowDw;
      if (p->pages_addr) n += 2 * count;
      if (n < ZEDUVE_VM_SDMA_MIN_NUM_DW) n = ZEDUVE_VM_SDMA_MIN_NUM_DW;
      if (n > ZEDUVE_VM_SDMA_MAX_NUM_DW) n = ZEDUVE_VM_SDMA_MAX_NUM_DW;
      r = zeduve_job_alloc_with_ib(p->adev, n * 4, pool_of(p), &p->job);
      if (r) return r;
      p->num_dw_left = n;
      ndw = n;
    }
    // Without an array the run follows from addr and incr, so one command per table covers the
    // whole count and nothing is staged.
    if (!p->pages_addr) {
      if (table->shadow) zeduve_vm_sdma_set_ptes(p, table->shadow, pe, addr, count, incr, flags);
      zeduve_vm_sdma_set_ptes(p, bo, pe, addr, count, incr, flags);
      return 0;
    }
    const u32 need = copy_dw * (table->shadow ? 2 : 1) + kStagingSpareDw;
    ndw = ndw > need ? ndw - need : 0;
    unsigned nptes = count < ndw / 2 ? count : ndw / 2;
    if (!nptes) {
      // No room for one entry here: the next round commits and starts afresh.
      p->num_dw_left = p->job->ibs[0].length_dw;
      continue;
    }
    // Lowered first because the staging pointer and the copy source both derive from it: with 256
    // left and 10 entries it becomes 236, and the copies read from gpu_addr + 944.
    p->num_dw_left -= nptes * 2;
    zeduve_ib* cur = &p->job->ibs[0];
    u64* staged = reinterpret_cast<u64*>(cur->ptr + p->num_dw_left);
    for (unsigned i = 0; i < nptes; ++i, addr += incr) staged[i] = zeduve_vm_map_gart(p->pages_addr, addr) | flags;
    if (table->shadow) zeduve_vm_sdma_copy_ptes(p, table->shadow, pe, nptes);
    zeduve_vm_sdma_copy_ptes(p, bo, pe, nptes);
    pe += nptes * 8ull;
    count -= nptes;
  } while (count);
  return 0;
}

}  // namespace

constinit const zeduve_vm_update_funcs zeduve_vm_sdma_funcs = {
    .map_table = zeduve_vm_sdma_map_table,
    .prepare = zeduve_vm_sdma_prepare,
    .update = zeduve_vm_sdma_update,
    .commit = zeduve_vm_sdma_commit,
};

}  // namespace orv
