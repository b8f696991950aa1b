// Page-table updates of a VM: the range update that walks the table levels
// and writes runs of entries through the VM's backend (creating tables where
// a range needs them and freeing those a huge directory entry replaces), the
// update of one bo_va's mappings, the rewrite of relocated directory
// entries, the clearing of freed mappings, the pass over moved and
// invalidated buffers, retry-fault repair, and the VM flush a job emits
// before its IBs.
#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Turns mapping changes of a VM into page-table writes and puts the matching flush commands on a
// job's ring. Buffer updates, clears of freed ranges and fault repair all pass through
// zeduve_vm_bo_update_mapping, which splits a range into runs and hands each to
// zeduve_vm_update_ptes, between one prepare and one commit of the backend. Directory entries for
// tables on the relocated list are written separately by zeduve_vm_update_pdes. Fences of the
// writes are kept in vm->last_update or in the bo_va.
constexpr u64 kPage = ZEDUVE_GPU_PAGE_SIZE;

// Zero yields ~0u in both helpers, so in zeduve_vm_fragment a start of 0 sets no alignment limit
// and the length decides.
u32 ctz32(u32 v) { return v ? static_cast<u32>(__builtin_ctz(v)) : ~0u; }
u32 high_bit64(u64 v) { return v ? 63u - static_cast<u32>(__builtin_clzll(v)) : ~0u; }

zeduve_vm_bo_base* entries_of(zeduve_bo_vm* vmbo) { return reinterpret_cast<zeduve_vm_bo_base*>(vmbo + 1); }

// Undoes a table that was linked into its directory entry but could not be cleared.
void drop_new_table(zeduve_vm_bo_base* entry, zeduve_bo_vm* table) {
  zeduve_bo* bo = &table->bo;
  // The links are cut in both directions before the references are dropped, so neither the entry
  // nor a state list keeps pointing at the table. With entry->bo null again, zeduve_vm_alloc_pts
  // can retry later.
  bo->vm_bo = nullptr;
  list_del_init(&entry->vm_status);
  entry->bo = nullptr;
  zeduve_bo_unref(&table->shadow);
  zeduve_bo_unref(&bo);
}

}  // namespace

// Picks the largest power-of-two block, as a log2 of pages, that start is aligned to and that fits
// before end. For start 0x10 and end 0x50 the alignment allows 4 and the length 6, so frag is 4
// and frag_end 0x20; the next call from 0x20 gives 5 and 0x40.
void zeduve_vm_fragment(zeduve_vm_update_params* p, u64 start, u64 end, u64, u32* frag, u64* frag_end) {
  const u32 max_frag = p->adev->asic_type < CHIP_ZEDA10 ? p->adev->vm_manager.fragment_size : 31;
  // Pages looked up one by one need not be contiguous, so no fragment larger than a page may be
  // claimed.
  if (p->pages_addr) {
    *frag = 0;
    *frag_end = end;
    return;
  }
  const u32 a = ctz32(static_cast<u32>(start));
  const u32 b = high_bit64(end - start);
  *frag = a < b ? a : b;
  // At the cap one run may span many fragments: with a cap of 9, start 0 and end 0x1234, frag_end
  // becomes 0x1200 and the rest is left to the next call.
  if (*frag >= max_frag) {
    *frag = max_frag;
    *frag_end = end & ~((1ull << max_frag) - 1);
  } else {
    *frag_end = start + (1ull << *frag);
  }
}

// Does nothing if the entry already has a table. A new one holds a reference to its parent and is
// linked before it is cleared, so a failed clear has to be undone by drop_new_table.
int zeduve_vm_alloc_pts(zeduve_device* adev, zeduve_vm* vm, zeduve_vm_pt_cursor* cursor, bool immediate) {
  zeduve_vm_bo_base* entry = cursor->entry;
  if (entry->bo) return 0;
  zeduve_bo_vm* table = nullptr;
  int r = zeduve_vm_pt_create(adev, vm, static_cast<int>(cursor->level), immediate, &table);
  if (r) return r;
  table->bo.parent = zeduve_bo_ref(cursor->parent->bo);
  zeduve_vm_bo_base_init(entry, vm, &table->bo);
  r = zeduve_vm_clear_bo(adev, vm, table, immediate);
  if (r) drop_new_table(entry, table);
  return r;
}

namespace {

int zeduve_vm_update_flags(zeduve_vm_update_params* p, zeduve_bo_vm* pt, u32 level, u64 pe, u64 addr, unsigned count,
                           u32 incr, u64 flags) {
  zeduve_device* adev = p->adev;
  // An entry above the leaf level that maps memory itself is marked with ZEDUVE_PDE_PTE, and the
  // hook may adapt both address and flags to that level.
  if (level != ZEDUVE_VM_PTB) {
    flags |= ZEDUVE_PDE_PTE;
    if (adev->gmc.funcs && adev->gmc.funcs->get_vm_pde)
      adev->gmc.funcs->get_vm_pde(adev, static_cast<int>(level), &addr, &flags);
  } else if (adev->asic_type >= CHIP_ZEDA10 && !(flags & ZEDUVE_PTE_VALID) && !(flags & ZEDUVE_PTE_PRT)) {
    flags |= ZEDUVE_PTE_EXECUTABLE;
  }
  return p->vm->update_funcs->update(p, pt, pe, addr, count, incr, flags);
}

}  // namespace

// Looks for the table level whose entry size suits the current fragment: a smaller fragment sends
// the cursor down, one as large as the parent's entry sends it up. With shifts 0 and 9 for the two
// lowest levels, a fragment of 4 is written as leaf entries and one of 9 as a directory entry.
// frag_start tracks how far the range is written, while the cursor tracks the table in use.
int zeduve_vm_update_ptes(zeduve_vm_update_params* p, u64 start, u64 end, u64 dst, u64 flags) {
  zeduve_device* adev = p->adev;
  zeduve_vm* vm = p->vm;
  u64 frag_start = start, frag_end = 0;
  u32 frag = 0;
  zeduve_vm_fragment(p, frag_start, end, flags, &frag, &frag_end);
  zeduve_vm_pt_cursor cursor;
  zeduve_vm_pt_start(adev, vm, start, &cursor);
  while (cursor.pfn < end) {
    if (!p->unlocked) {
      const int r = zeduve_vm_alloc_pts(adev, vm, &cursor, p->immediate);
      if (r) return r;
    }
    u32 shift = zeduve_vm_level_shift(adev, cursor.level);
    // The root has no parent; ~0u keeps the upward step from being taken there.
    const u32 parent_shift = cursor.level ? zeduve_vm_level_shift(adev, cursor.level - 1) : ~0u;
    // An unlocked update creates no tables, so it goes down only as far as the existing ones
    // allow.
    if (p->unlocked) {
      if (zeduve_vm_pt_descendant(adev, &cursor)) continue;
    } else if (adev->asic_type < CHIP_ZEDA10 && (flags & ZEDUVE_PTE_VALID)) {
      // No huge pages before Zeda 10: every valid range goes down to the leaves.
      if (cursor.level != ZEDUVE_VM_PTB) {
        if (!zeduve_vm_pt_descendant(adev, &cursor)) return -ENOENT;
        continue;
      }
    } else if (frag < shift) {
      if (zeduve_vm_pt_descendant(adev, &cursor)) continue;
    } else if (frag >= parent_shift) {
      if (!zeduve_vm_pt_ancestor(&cursor)) return -EINVAL;
      continue;
    }

    zeduve_bo* pt_bo = cursor.entry->bo;
    if (!pt_bo) {
      // Only without the root's reservation can a table be missing.
      if (flags & ZEDUVE_PTE_VALID) return -ENOENT;
      // Removing a mapping can be done one level up instead: the parent's entry is written, and it
      // covers the whole span of the absent table.
      if (!zeduve_vm_pt_ancestor(&cursor)) return -EINVAL;
      pt_bo = cursor.entry->bo;
      shift = parent_shift;
      const u64 unit = 1ull << shift;
      // The end of the parent entry that holds frag_start: with shift 9, 0x1234 gives 0x1400. The
      // + 1 makes an already aligned 0x1200 also give 0x1400 and not itself.
      const u64 up = (frag_start + 1 + unit - 1) & ~(unit - 1);
      if (up > frag_end) frag_end = up;
    }
    zeduve_bo_vm* pt = to_zeduve_bo_vm(pt_bo);

    const u64 incr = kPage << shift;
    const u32 mask = zeduve_vm_entries_mask(adev, cursor.level);
    // Byte offset of the first entry in its table. With shift 0, mask 0x1ff and pfn 0x1234 it is
    // 0x34 * 8 = 0x1a0, and the table ends at page 0x1400.
    u64 pe_start = ((cursor.pfn >> shift) & mask) * 8;
    // Pages one table of this level covers; the root's covers everything.
    u64 entry_end;
    const u32 span_bits = (mask == 0xffffffffu ? 32u : static_cast<u32>(__builtin_popcount(mask))) + shift;
    if (span_bits >= 64) {
      entry_end = end;
    } else {
      const u64 span = 1ull << span_bits;
      entry_end = (cursor.pfn & ~(span - 1)) + span;
      // Clipped to the requested range, also when the sum has wrapped around.
      if (entry_end > end || entry_end < cursor.pfn) entry_end = end;
    }
    do {
      const u64 upd_end = entry_end < frag_end ? entry_end : frag_end;
      u64 nptes = (upd_end - frag_start) >> shift;
      // A range shorter than one entry shifts down to zero, such as a single page at shift 9; the
      // entry covering it must still be written.
      if (!nptes) nptes = 1;
      const int r = zeduve_vm_update_flags(p, pt, cursor.level, pe_start, dst, static_cast<unsigned>(nptes),
                                           static_cast<u32>(incr), flags | ZEDUVE_PTE_FRAG(frag));
      if (r) return r;
      pe_start += nptes * 8;
      dst += nptes * incr;
      frag_start = upd_end;
      if (frag_start >= frag_end) {
        zeduve_vm_fragment(p, frag_start, end, flags, &frag, &frag_end);
        // The next fragment is too small for this level, so the outer loop carries on further
        // down.
        if (frag < shift) break;
      }
    } while (frag_start < entry_end);

    if (zeduve_vm_pt_descendant(adev, &cursor)) {
      // The entries just written map memory themselves: the tables below them go.
      while (cursor.pfn < frag_start) {
        if (cursor.entry->bo) {
          p->table_freed = true;
          zeduve_vm_free_pts(adev, vm, &cursor);
        }
        zeduve_vm_pt_next(adev, &cursor);
      }
    } else if (frag >= shift) {
      zeduve_vm_pt_next(adev, &cursor);
    }
  }
  return 0;
}

// start and last are page numbers and both belong to the range, while offset is in bytes. The
// eviction lock is held from the evicting test to the commit; zeduve_vm_evictable only tries that
// lock, so it refuses eviction meanwhile. Runs go to the backend one after another, so a failure
// can leave the first part of the range already written.
int zeduve_vm_bo_update_mapping(zeduve_device* adev, zeduve_device* bo_adev, zeduve_vm* vm, bool immediate,
                                bool unlocked, dma_resv* resv, u64 start, u64 last, u64 flags, u64 offset,
                                ttm_resource* res, const dma_addr_t* pages_addr, dma_fence** fence,
                                bool* table_freed) {
  int idx;
  if (!drm_dev_unplug_enter(adev_to_drm(adev), &idx)) return -ENODEV;
  zeduve_vm_update_params params = {};
  params.adev = adev;
  params.vm = vm;
  params.immediate = immediate;
  params.pages_addr = pages_addr;
  params.unlocked = unlocked;
  // Taking entries away has to wait for work of the same VM that may still use them; writing valid
  // ones does not.
  const u32 sync_mode = (flags & ZEDUVE_PTE_VALID) ? ZEDUVE_SYNC_EXPLICIT : ZEDUVE_SYNC_EQ_OWNER;

  int r = 0;
  mutex_lock(&vm->eviction_lock);
  // Lasts until zeduve_vm_validate_pt_bos has brought the tables back and resets the flag.
  if (vm->evicting) {
    r = -EBUSY;
    goto out;
  }
  // An earlier unlocked update could not add its fence to the root's reservation. This is made up
  // for here, and a signaled stub takes its place so that it is not added again.
  if (!unlocked && vm->last_unlocked && !dma_fence_is_signaled(vm->last_unlocked)) {
    zeduve_bo_fence(vm->root.bo, vm->last_unlocked, true);
    dma_fence* old = vm->last_unlocked;
    vm->last_unlocked = dma_fence_get_stub();
    dma_fence_put(old);
  }
  r = vm->update_funcs->prepare(&params, resv, sync_mode);
  if (r) goto out;
  {
    zeduve_res_cursor cursor;
    // With an array no resource is walked and the cursor simply counts through the offsets. The +
    // 1 is due to last being inclusive.
    zeduve_res_first(pages_addr ? nullptr : res, offset, (last - start + 1) * kPage, &cursor);
    while (cursor.remaining) {
      u64 num_entries = cursor.size / kPage;
      u64 addr;
      if (pages_addr) {
        bool contiguous = true;
        const u64 pfn = cursor.start / kPage;
        // Finds the longest run in which all neighbours are contiguous, or none are. Addresses
        // 0x1000, 0x2000, 0x3000, 0x9000 give a run of three and then a single page, which counts
        // as contiguous.
        if (num_entries > 1) {
          contiguous = pages_addr[pfn + 1] == pages_addr[pfn] + kPage;
          u64 count = 2;
          for (; count < num_entries; ++count) {
            const u64 i = pfn + count;
            if (contiguous != (pages_addr[i] == pages_addr[i - 1] + kPage)) break;
          }
          num_entries = count;
        }
        // A contiguous run is passed as a plain address with no array, which lets
        // zeduve_vm_fragment choose larger fragments and spares the staging of entries. Otherwise
        // addr stays an offset that zeduve_vm_map_gart resolves page by page.
        if (contiguous) {
          addr = pages_addr[pfn];
          params.pages_addr = nullptr;
        } else {
          addr = cursor.start;
          params.pages_addr = pages_addr;
        }
      } else if (flags & ZEDUVE_PTE_SYSTEM) {
        // A system address given as the offset (the fault handler's dummy
        // page) is not moved by VRAM's base.
        addr = cursor.start;
      } else if (flags & (ZEDUVE_PTE_VALID | ZEDUVE_PTE_PRT)) {
        // The base comes from the device that owns the memory, which may differ from the one whose
        // tables are written.
        addr = bo_adev->vm_manager.vram_base_offset + cursor.start;
      } else {
        addr = 0;
      }
      const u64 tmp = start + num_entries;
      r = zeduve_vm_update_ptes(&params, start, tmp, addr, flags);
      if (r) goto out;
      zeduve_res_next(&cursor, num_entries * kPage);
      start = tmp;
    }
  }
  r = vm->update_funcs->commit(&params, fence);
  // Only ever raised, so one flag can collect the result of several calls.
  if (table_freed) *table_freed = *table_freed || params.table_freed;

out:
  if (r && params.job) {
    // A job that was being filled is dropped with the failed update.
    zeduve_job_free(params.job);
    params.job = nullptr;
  }
  mutex_unlock(&vm->eviction_lock);
  drm_dev_unplug_exit(idx);
  return r;
}

// Writes the address of each relocated table into its slot in the parent directory. An entry is
// set idle before its slot is written, so after a failure the list no longer tells which slots are
// stale; that is why the error path queues the tables again.
int zeduve_vm_update_pdes(zeduve_device* adev, zeduve_vm* vm, bool immediate) {
  if (list_empty(&vm->relocated)) return 0;
  zeduve_vm_update_params params = {};
  params.adev = adev;
  params.vm = vm;
  params.immediate = immediate;
  int r = vm->update_funcs->prepare(&params, nullptr, ZEDUVE_SYNC_EXPLICIT);
  if (!r) {
    while (!list_empty(&vm->relocated)) {
      zeduve_vm_bo_base* entry = list_first_entry(&vm->relocated, zeduve_vm_bo_base, vm_status);
      zeduve_vm_bo_idle(entry);
      zeduve_bo* dir_bo = entry->bo->parent;
      // The root has no directory above it, so there is no slot to write.
      if (!dir_bo) continue;
      zeduve_bo_vm* dir = to_zeduve_bo_vm(dir_bo);
      const u32 level = zeduve_vm_table_level(adev, dir_bo);
      u64 pde = 0, flags = 0;
      zeduve_gmc_pde_of_bo(entry->bo, static_cast<int>(level), &pde, &flags);
      // The entries lie directly behind the zeduve_bo_vm, so the position in that array is also
      // the slot number: the entry at index 5 is written at byte 40.
      const u64 pe = 8ull * static_cast<u64>(entry - entries_of(dir));
      r = vm->update_funcs->update(&params, dir, pe, pde, 1, 0, flags);
      if (r) break;
    }
    if (!r) r = vm->update_funcs->commit(&params, &vm->last_update);
  }
  if (!r) return 0;
  if (params.job) {
    zeduve_job_free(params.job);
    params.job = nullptr;
  }
  // Every directory entry is written again by the next pass.
  zeduve_vm_pt_cursor cursor;
  zeduve_vm_pt_first_dfs(adev, vm, nullptr, &cursor);
  while (zeduve_vm_pt_continue_dfs(nullptr, cursor.entry)) {
    zeduve_vm_bo_base* e = cursor.entry;
    zeduve_vm_pt_next_dfs(adev, &cursor);
    if (e->bo && !e->moved) zeduve_vm_bo_relocated(e);
  }
  return r;
}

dma_fence* zeduve_vm_last_update(zeduve_vm* vm) { return vm ? vm->last_update : nullptr; }

// Writes the entries of the mappings on the invalids list, or removes them when clear is set. On
// success the mappings move to valids and the bo_va to the state list that fits it. On failure
// they stay on invalids, so a later call writes them again.
int zeduve_vm_bo_update(zeduve_device* adev, zeduve_bo_va* bo_va, bool clear, bool* table_freed) {
  zeduve_bo* bo = bo_va->base.bo;
  zeduve_vm* vm = bo_va->base.vm;
  if (!vm->root.bo) {
    // A VM without page tables maps nothing, so the entry is up to date:
    // left on the moved or invalidated list, the walk over those lists
    // would find it again for ever.
    zeduve_vm_bo_done(&bo_va->base);
    return 0;
  }
  ttm_resource* mem = nullptr;
  const dma_addr_t* pages_addr = nullptr;
  dma_resv* resv;
  // Nothing is read from a buffer's placement in this case, so the update syncs against the root's
  // reservation.
  if (clear || !bo) {
    resv = vm->root.bo->tbo.base.resv;
  } else {
    resv = bo->tbo.base.resv;
    zeduve_bo* src = bo;
    // An imported buffer whose exporter has it in VRAM is mapped straight to that memory. bo then
    // stands for the exporter's buffer, and bo_adev below follows it to the other device.
    if (bo->tbo.base.import_attach && bo_va->is_xgmi) {
      zeduve_bo* exp = zeduve_dma_buf_exporter_bo(bo);
      if (exp && zeduve_bo_mem_type(exp) == ZEDUVE_GEM_DOMAIN_VRAM) src = exp;
    }
    mem = src->tbo.resource;
    if (mem && (mem->mem_type == TTM_PL_TT || mem->mem_type == ZEDUVE_PL_PREEMPT) && src->tbo.ttm)
      pages_addr = src->tbo.ttm->dma_address;
    bo = src;
  }
  u64 flags = 0;
  zeduve_device* bo_adev = adev;
  if (bo) {
    flags = zeduve_ttm_tt_pte_flags(adev, bo->tbo.ttm, mem);
    if (bo->flags & ZEDUVE_GEM_CREATE_ENCRYPTED) flags |= ZEDUVE_PTE_TMZ;
    if (bo->tbo.bdev) bo_adev = zeduve_ttm_adev(bo->tbo.bdev);
  }
  // Tests bo_va->base.bo, since bo may by now be the exporter's buffer.
  const bool per_vm = bo_va->base.bo && zeduve_vm_is_per_vm_bo(vm, bo_va->base.bo);
  dma_fence** last_update = (clear || per_vm) ? &vm->last_update : &bo_va->last_pt_update;

  // Entries written earlier are stale if the buffer has moved or if the call switches between
  // mapped and cleared, so valid mappings are written again too. Otherwise only the mappings
  // already on invalids are handled.
  if (!clear && bo_va->base.moved) {
    bo_va->base.moved = false;
    list_splice_init(&bo_va->valids, &bo_va->invalids);
  } else if (bo_va->cleared != clear) {
    list_splice_init(&bo_va->valids, &bo_va->invalids);
  }

  zeduve_bo_va_mapping* mapping;
  list_for_each_entry(mapping, &bo_va->invalids, list) {
    u64 update_flags = flags;
    // The mapping can only take these permissions away; it cannot add one that the buffer's own
    // flags lack.
    if (!(mapping->flags & ZEDUVE_PTE_READABLE)) update_flags &= ~ZEDUVE_PTE_READABLE;
    if (!(mapping->flags & ZEDUVE_PTE_WRITEABLE)) update_flags &= ~ZEDUVE_PTE_WRITEABLE;
    if (adev->gmc.funcs && adev->gmc.funcs->get_vm_pte) adev->gmc.funcs->get_vm_pte(adev, mapping, &update_flags);
    const int r = zeduve_vm_bo_update_mapping(adev, bo_adev, vm, false, false, resv, mapping->start, mapping->last,
                                              update_flags, mapping->offset, mem, pages_addr, last_update,
                                              table_freed);
    if (r) return r;
  }

  zeduve_bo* own = bo_va->base.bo;
  if (own && per_vm) {
    // A buffer outside its preferred domains goes to the evicted list, so the next
    // zeduve_vm_validate_pt_bos offers it for validation again.
    if (own->tbo.resource && !(own->preferred_domains & zeduve_bo_mem_type(own))) zeduve_vm_bo_evicted(&bo_va->base);
    else zeduve_vm_bo_idle(&bo_va->base);
  } else {
    zeduve_vm_bo_done(&bo_va->base);
  }
  list_splice_init(&bo_va->invalids, &bo_va->valids);
  bo_va->cleared = clear;
  return 0;
}

// Removes the entries of mappings on the freed list and then releases the mappings. f is reused
// for each clear, so the copy-engine commit replaces the previous fence and the last one remains;
// with the CPU backend it stays null.
int zeduve_vm_clear_freed(zeduve_device* adev, zeduve_vm* vm, dma_fence** fence) {
  if (!vm->root.bo) {
    // A VM without page tables wrote no entries for its mappings.
    while (!list_empty(&vm->freed)) {
      zeduve_bo_va_mapping* mapping = list_first_entry(&vm->freed, zeduve_bo_va_mapping, list);
      list_del(&mapping->list);
      zeduve_vm_free_mapping(adev, vm, mapping, nullptr);
    }
    return 0;
  }
  dma_resv* resv = vm->root.bo->tbo.base.resv;
  dma_fence* f = nullptr;
  while (!list_empty(&vm->freed)) {
    zeduve_bo_va_mapping* mapping = list_first_entry(&vm->freed, zeduve_bo_va_mapping, list);
    list_del(&mapping->list);
    // Cleared entries are zero, except in the lower address range of a VM with pte_support_ats,
    // where they get a fixed set of system flags without ZEDUVE_PTE_VALID.
    u64 init_pte_value = 0;
    if (vm->pte_support_ats && mapping->start < (1ull << 35))
      init_pte_value = ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_EXECUTABLE | ZEDUVE_PTE_READABLE |
                       ZEDUVE_PTE_WRITEABLE | ZEDUVE_PTE_MTYPE_VG10(ZEDUVE_MTYPE_CC);
    const int r = zeduve_vm_bo_update_mapping(adev, adev, vm, false, false, resv, mapping->start, mapping->last,
                                              init_pte_value, 0, nullptr, nullptr, &f, nullptr);
    if (r) {
      // Its entries may still be valid: the mapping stays for the next pass,
      // so the memory it pointed at is never released under a live entry.
      list_add(&mapping->list, &vm->freed);
      dma_fence_put(f);
      return r;
    }
    zeduve_vm_free_mapping(adev, vm, mapping, f);
  }
  if (f) {
    // Without a caller's fence the clears become the VM's last update, so
    // the next job waits for them and its VMID is flushed: no translation
    // of the freed ranges survives in the TLB.
    dma_fence** slot = fence ? fence : &vm->last_update;
    dma_fence_put(*slot);
    *slot = f;
  }
  return 0;
}

int zeduve_vm_handle_moved(zeduve_device* adev, zeduve_vm* vm) {
  zeduve_vm_bo_base* base;
  zeduve_vm_bo_base* tmp;
  // zeduve_vm_bo_update puts the entry on another list, so the successor has to be fetched
  // beforehand.
  list_for_each_entry_safe(base, tmp, &vm->moved, vm_status) {
    zeduve_bo_va* bo_va = container_of(base, zeduve_bo_va, base);
    const int r = zeduve_vm_bo_update(adev, bo_va, false);
    if (r) return r;
  }
  unsigned long f;
  spin_lock_irqsave(&vm->invalidated_lock, f);
  while (!list_empty(&vm->invalidated)) {
    zeduve_bo_va* bo_va = list_first_entry(&vm->invalidated, zeduve_bo_va, base.vm_status);
    // The update takes a mutex and may sleep, which a spinlock with interrupts off forbids. The
    // list can change meanwhile, so each round starts again from its head.
    spin_unlock_irqrestore(&vm->invalidated_lock, f);
    dma_resv* resv = bo_va->base.bo ? bo_va->base.bo->tbo.base.resv : nullptr;
    bool clear = true, unlock = false;
    // Only a try, since waiting for a reservation held elsewhere could deadlock. If it fails, the
    // mappings are cleared for now, and the recorded cleared state makes a later non-clearing
    // update write them all again.
    if (!zeduve_vm_debug && resv && dma_resv_trylock(resv)) {
      clear = false;
      unlock = true;
    }
    const int r = zeduve_vm_bo_update(adev, bo_va, clear);
    if (unlock) dma_resv_unlock(resv);
    if (r) return r;
    spin_lock_irqsave(&vm->invalidated_lock, f);
  }
  spin_unlock_irqrestore(&vm->invalidated_lock, f);
  return 0;
}

// Writes one entry for the faulting page so that the access does not keep faulting on the old one,
// then updates the directories. Both steps are immediate updates under the root's reservation. The
// result is false on every path, also after the entry was written.
bool zeduve_vm_handle_fault(zeduve_device* adev, u32 pasid, u64 addr) {
  xarray* xa = &adev->vm_manager.pasids;
  unsigned long f;
  zeduve_bo* root = nullptr;
  bool is_compute = false;
  spin_lock_irqsave(&xa->xa_lock, f);
  auto* vm = static_cast<zeduve_vm*>(xa_load(xa, pasid));
  if (vm && vm->root.bo) {
    // The reference keeps the root alive after the spinlock is dropped, as reserving it may sleep.
    root = zeduve_bo_ref(vm->root.bo);
    is_compute = vm->is_compute_context;
  }
  spin_unlock_irqrestore(&xa->xa_lock, f);
  if (!root) return false;

  const u64 page = addr / kPage;
  int r = zeduve_bo_reserve(root, true);
  if (r) {
    if (r != -ERESTARTSYS) printk(KERN_ERR "zeduve: %p reserve failed\n", static_cast<void*>(root));
    zeduve_bo_unref(&root);
    return false;
  }
  // The VM may have gone, or the PASID may have been given to another, while the reservation was
  // awaited, so the lookup is repeated and must yield the same root.
  spin_lock_irqsave(&xa->xa_lock, f);
  vm = static_cast<zeduve_vm*>(xa_load(xa, pasid));
  if (vm && vm->root.bo != root) vm = nullptr;
  spin_unlock_irqrestore(&xa->xa_lock, f);
  if (!vm) {
    zeduve_bo_unreserve(root);
    zeduve_bo_unref(&root);
    return false;
  }
  u64 value = 0, flags;
  // These flags include neither VALID nor SYSTEM, so zeduve_vm_bo_update_mapping uses address 0.
  // The other two cases set SYSTEM, which passes value through without VRAM's base.
  if (is_compute) {
    flags = ZEDUVE_PTE_EXECUTABLE | ZEDUVE_PDE_PTE | ZEDUVE_PTE_TF;
  } else if (zeduve_vm_fault_stop == 0) {
    value = adev->dummy_page_addr;
    flags = ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED | ZEDUVE_PTE_EXECUTABLE |
            ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE;
  } else {
    flags = ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_SNOOPED;
  }
  // The copy-engine commit adds its fence to this reservation as a shared one, which needs a slot
  // reserved in advance.
  r = dma_resv_reserve_shared(root->tbo.base.resv, 1);
  if (!r)
    r = zeduve_vm_bo_update_mapping(adev, adev, vm, true, false, nullptr, page, page, flags, value, nullptr, nullptr,
                                    nullptr, nullptr);
  if (!r) r = zeduve_vm_update_pdes(adev, vm, true);
  zeduve_bo_unreserve(root);
  if (r < 0) DRM_ERROR("Can't handle page fault (%d)\n", r);
  zeduve_bo_unref(&root);
  return false;
}

// ---- the VM flush of a job -----------------------------------------------------------------

namespace {

zeduve_vmid* job_vmid(zeduve_ring* ring, zeduve_job* job) {
  return &ring->adev->vm_manager.id_mgr[ring->funcs->vmhub].ids[job->vmid];
}

// Compares the ranges last recorded for the VMID with those of the job; zeduve_vm_flush updates
// the record when it emits a switch.
bool gds_switch_needed(zeduve_ring* ring, zeduve_job* job, const zeduve_vmid* id) {
  return ring->funcs->emit_gds_switch &&
         (id->gds_base != job->gds_base || id->gds_size != job->gds_size || id->gws_base != job->gws_base ||
          id->gws_size != job->gws_size || id->oa_base != job->oa_base || id->oa_size != job->oa_size);
}

}  // namespace

bool zeduve_vm_need_pipeline_sync(zeduve_ring* ring, zeduve_job* job) {
  zeduve_device* adev = ring->adev;
  // VMID 0 needs no sync, and the upper bound must be checked before job_vmid indexes the array.
  if (job->vmid == 0 || job->vmid >= ZEDUVE_NUM_VMID) return false;
  zeduve_vmid* id = job_vmid(ring, job);
  const bool gds = gds_switch_needed(ring, job, id);
  if (zeduve_vmid_had_gpu_reset(adev, id)) return true;
  return job->vm_needs_flush || ring->has_compute_vm_bug || gds;
}

// Decides first what the job needs, then drops whatever the ring has no hook for, and only then
// emits. The VMID's records are updated along with the commands, so that later jobs with the same
// VMID and state can skip them.
int zeduve_vm_flush(zeduve_ring* ring, zeduve_job* job, bool need_pipe_sync) {
  zeduve_device* adev = ring->adev;
  const zeduve_ring_funcs* funcs = ring->funcs;
  if (job->vmid >= ZEDUVE_NUM_VMID) return -EINVAL;
  const u32 hub = funcs->vmhub;
  zeduve_vmid_mgr* mgr = &adev->vm_manager.id_mgr[hub];
  zeduve_vmid* id = &mgr->ids[job->vmid];
  bool gds_switch = gds_switch_needed(ring, job, id);
  bool vm_flush = job->vm_needs_flush;
  bool pasid_mapping = false;
  // A GPU reset loses what was programmed for the VMID, so the records no longer count and
  // everything is emitted again.
  if (zeduve_vmid_had_gpu_reset(adev, id)) {
    gds_switch = true;
    vm_flush = true;
    pasid_mapping = true;
  }
  // Without a VM manager the hubs' VMIDs keep no records.
  const bool ids = adev->vm_manager.initialized;
  if (ids) {
    mutex_lock(&mgr->lock);
    // A mapping whose fence has not signaled may not be in effect yet, so it is emitted again even
    // if the PASID matches.
    if (id->pasid != job->pasid || !id->pasid_mapping || !dma_fence_is_signaled(id->pasid_mapping))
      pasid_mapping = true;
    mutex_unlock(&mgr->lock);
  }

  gds_switch = gds_switch && funcs->emit_gds_switch;
  vm_flush = vm_flush && funcs->emit_vm_flush && job->vm_pd_addr != 0x7fffffffull;
  pasid_mapping = pasid_mapping && adev->gmc.funcs && adev->gmc.funcs->emit_pasid_mapping && funcs->emit_wreg;
  // A needed PASID mapping alone does not lead to any commands; it is emitted along with one of
  // these three.
  if (!vm_flush && !gds_switch && !need_pipe_sync) return 0;

  u32 patch_offset = 0;
  const bool cond = funcs->init_cond_exec != nullptr;
  if (cond) patch_offset = funcs->init_cond_exec(ring);
  if (need_pipe_sync && funcs->emit_pipeline_sync) funcs->emit_pipeline_sync(ring);
  if (vm_flush) funcs->emit_vm_flush(ring, job->vmid, job->vm_pd_addr);
  if (pasid_mapping) adev->gmc.funcs->emit_pasid_mapping(ring, job->vmid, job->pasid);
  dma_fence* fence = nullptr;
  if (vm_flush || pasid_mapping) {
    // Failing here leaves the flush and PASID records as they were, so a later job still sees the
    // work as needed.
    const int r = zeduve_fence_emit(ring, &fence, nullptr, 0);
    if (r) return r;
  }
  if (vm_flush && ids) {
    mutex_lock(&mgr->lock);
    dma_fence_put(id->last_flush);
    id->last_flush = dma_fence_get(fence);
    // Remembers the reset count at this flush, so that a later reset can be told from it.
    id->current_gpu_reset_count = __atomic_load_n(&adev->gpu_reset_counter, __ATOMIC_SEQ_CST);
    mutex_unlock(&mgr->lock);
  }
  if (pasid_mapping && ids) {
    mutex_lock(&mgr->lock);
    id->pasid = job->pasid;
    dma_fence_put(id->pasid_mapping);
    id->pasid_mapping = dma_fence_get(fence);
    mutex_unlock(&mgr->lock);
  }
  dma_fence_put(fence);
  if (gds_switch) {
    id->gds_base = job->gds_base;
    id->gds_size = job->gds_size;
    id->gws_base = job->gws_base;
    id->gws_size = job->gws_size;
    id->oa_base = job->oa_base;
    id->oa_size = job->oa_size;
    funcs->emit_gds_switch(ring, job->vmid, job->gds_base, job->gds_size, job->gws_base, job->gws_size,
                           job->oa_base, job->oa_size);
  }
  // The length of the conditional block is known only now, so the offset taken at its start is
  // patched here. The switch-buffer commands follow outside the block and run whether or not it is
  // skipped.
  if (cond && funcs->patch_cond_exec) funcs->patch_cond_exec(ring, patch_offset);
  if (funcs->emit_switch_buffer) {
    funcs->emit_switch_buffer(ring);
    funcs->emit_switch_buffer(ring);
  }
  return 0;
}

}  // namespace orv
