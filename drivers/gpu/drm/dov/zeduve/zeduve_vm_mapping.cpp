// VM mappings: the bo_va of a buffer in a VM, its mappings and the per-VM
// interval tree that finds them by page, map / replace / unmap / clear /
// remove with their checks, invalidation when a buffer moves, and the
// counting of partially-resident-texture users.  Nothing here writes page
// tables: mappings collect on the lists that the range update consumes.
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// ---- the interval tree -------------------------------------------------------------------

namespace {

using ull = unsigned long long;

// Maps a null link to a null mapping, so a missing child or an empty root can be passed without a
// check first.
zeduve_bo_va_mapping* mn(rb_node* rb) { return rb ? rb_entry(rb, zeduve_bo_va_mapping, rb) : nullptr; }

// Gives the largest last page in the subtree at node, from its own last and the cached values of
// its two children. The children must already be right. A node 10-12 with children whose
// subtree_last are 9 and 40 gives 40.
u64 compute_subtree_last(const zeduve_bo_va_mapping* node) {
  u64 max = node->last;
  if (node->rb.rb_left && mn(node->rb.rb_left)->subtree_last > max) max = mn(node->rb.rb_left)->subtree_last;
  if (node->rb.rb_right && mn(node->rb.rb_right)->subtree_last > max) max = mn(node->rb.rb_right)->subtree_last;
  return max;
}

// Climbs from rb towards stop, recomputing each subtree_last. It can end early at a node whose
// value does not change, because its ancestors depend on it only through that value.
void augment_propagate(rb_node* rb, rb_node* stop) {
  while (rb != stop) {
    zeduve_bo_va_mapping* node = mn(rb);
    const u64 augmented = compute_subtree_last(node);
    if (node->subtree_last == augmented) break;
    node->subtree_last = augmented;
    rb = rb_parent(&node->rb);
  }
}

void augment_copy(rb_node* old_node, rb_node* new_node) { mn(new_node)->subtree_last = mn(old_node)->subtree_last; }

// After a rotation new_node heads the same set of nodes that old_node headed, so it takes over the
// old value as it is. old_node has different children now and is recomputed, and that must come
// second because its former value is read first.
void augment_rotate(rb_node* old_node, rb_node* new_node) {
  mn(new_node)->subtree_last = mn(old_node)->subtree_last;
  mn(old_node)->subtree_last = compute_subtree_last(mn(old_node));
}

constexpr rb_augment_callbacks kAugment = {augment_propagate, augment_copy, augment_rotate};

// Finds the overlapping mapping with the lowest start below node. The caller has checked that
// node's subtree_last is at least start, otherwise the search may end with nothing.
zeduve_bo_va_mapping* subtree_search(zeduve_bo_va_mapping* node, u64 start, u64 last) {
  for (;;) {
    if (node->rb.rb_left) {
      zeduve_bo_va_mapping* left = mn(node->rb.rb_left);
      // Some range on the left ends at or after start. If even that one begins after last, every
      // node to the right begins later still, so going left never misses a match.
      if (start <= left->subtree_last) {
        node = left;
        continue;
      }
    }
    // Reached when nothing on the left ends late enough. If this node starts after last, so does
    // its whole right subtree, and the search is over.
    if (node->start <= last) {
      if (start <= node->last) return node;
      if (node->rb.rb_right) {
        node = mn(node->rb.rb_right);
        if (start <= node->subtree_last) continue;
      }
    }
    return nullptr;
  }
}

}  // namespace

// Adds a mapping keyed by its start page; equal starts go to the right. The tree does not refuse
// overlaps, so callers check or clear the range first. No lock is taken here, so callers must
// serialise access to the tree.
void zeduve_vm_va_insert(zeduve_bo_va_mapping* node, rb_root_cached* root) {
  rb_node** link = &root->rb_root.rb_node;
  rb_node* parent_node = nullptr;
  bool leftmost = true;
  while (*link) {
    parent_node = *link;
    zeduve_bo_va_mapping* parent = mn(parent_node);
    // Raises the cached maximum on the way down, since the new node ends up below each node
    // passed. The rebalancing afterwards relies on these values being right already.
    if (parent->subtree_last < node->last) parent->subtree_last = node->last;
    if (node->start < parent->start) {
      link = &parent->rb.rb_left;
    } else {
      link = &parent->rb.rb_right;
      leftmost = false;
    }
  }
  node->subtree_last = node->last;
  rb_link_node(&node->rb, parent_node, link);
  rb_insert_augmented_cached(&node->rb, root, leftmost, &kAugment);
}

void zeduve_vm_va_remove(zeduve_bo_va_mapping* node, rb_root_cached* root) {
  rb_erase_augmented_cached(&node->rb, root, &kAugment);
}

zeduve_bo_va_mapping* zeduve_vm_va_first_overlap(rb_root_cached* root, u64 start, u64 last) {
  if (!root->rb_root.rb_node) return nullptr;
  zeduve_bo_va_mapping* node = mn(root->rb_root.rb_node);
  // Two quick refusals: the root's subtree_last is the highest last page of the whole tree, and
  // the leftmost node has the lowest start. The first one also meets the precondition of
  // subtree_search.
  if (node->subtree_last < start) return nullptr;
  if (mn(root->rb_leftmost)->start > last) return nullptr;
  return subtree_search(node, start, last);
}

// Continues an overlap walk in order of start page. It reads the links of node, so the tree must
// not have changed since node was returned, and node must still be in it.
zeduve_bo_va_mapping* zeduve_vm_va_next_overlap(zeduve_bo_va_mapping* node, u64 start, u64 last) {
  rb_node* rb = node->rb.rb_right;
  for (;;) {
    if (rb) {
      zeduve_bo_va_mapping* right = mn(rb);
      if (start <= right->subtree_last) return subtree_search(right, start, last);
    }
    rb_node* prev;
    // Climbs while coming up from a right child, since such parents sort before the node and were
    // already passed. The first parent reached from its left side is the next in order.
    do {
      rb = rb_parent(&node->rb);
      if (!rb) return nullptr;
      prev = &node->rb;
      node = mn(rb);
      rb = node->rb.rb_right;
    } while (prev == rb);
    if (last < node->start) return nullptr;
    if (start <= node->last) return node;
  }
}

// ---- PRT users ----------------------------------------------------------------------------

namespace {

struct zeduve_prt_cb {
  zeduve_device* adev;
  dma_fence_cb cb;
};

// Gates both taking and dropping a user, so the count stays balanced on devices without the hook,
// and update_prt_state can call the hook without checking it.
bool has_set_prt(zeduve_device* adev) { return adev->gmc.funcs && adev->gmc.funcs->set_prt; }

// Reads the count again under the lock rather than trusting the caller's transition. When a first
// user and a last user race, whichever takes the lock second applies the current count. The hook
// runs with interrupts off and must not sleep.
void update_prt_state(zeduve_device* adev) {
  unsigned long f;
  spin_lock_irqsave(&adev->vm_manager.prt_lock, f);
  const bool enable = __atomic_load_n(&adev->vm_manager.num_prt_users, __ATOMIC_SEQ_CST) != 0;
  adev->gmc.funcs->set_prt(adev, enable);
  spin_unlock_irqrestore(&adev->vm_manager.prt_lock, f);
}

void zeduve_vm_prt_put(zeduve_device* adev) {
  if (__atomic_sub_fetch(&adev->vm_manager.num_prt_users, 1, __ATOMIC_SEQ_CST) == 0) update_prt_state(adev);
}

// Runs when the fence signals, or directly from zeduve_vm_add_prt_cb. It drops one user and frees
// the record that carried the callback.
void prt_cb(dma_fence*, dma_fence_cb* cb) {
  zeduve_prt_cb* node = container_of(cb, zeduve_prt_cb, cb);
  zeduve_vm_prt_put(node->adev);
  kfree(node);
}

}  // namespace

void zeduve_vm_prt_get(zeduve_device* adev) {
  if (!has_set_prt(adev)) return;
  if (__atomic_add_fetch(&adev->vm_manager.num_prt_users, 1, __ATOMIC_SEQ_CST) == 1) update_prt_state(adev);
}

// Hands over one user reference, taken earlier with zeduve_vm_prt_get, to be dropped once fence
// has signalled. A null fence drops it at once.
void zeduve_vm_add_prt_cb(zeduve_device* adev, dma_fence* fence) {
  if (!has_set_prt(adev)) return;
  auto* node = static_cast<zeduve_prt_cb*>(kmalloc(sizeof(zeduve_prt_cb), GFP_KERNEL));
  // Without memory for the callback, wait for the fence here, so the user is still not dropped
  // early.
  if (!node) {
    if (fence) (void)dma_fence_wait(fence, false);
    zeduve_vm_prt_put(adev);
    return;
  }
  node->adev = adev;
  // A nonzero result means that the callback was not installed, as for a fence that has already
  // signalled. It is then run by hand; otherwise the user would never be dropped and the record
  // would leak.
  if (!fence || dma_fence_add_callback(fence, &node->cb, prt_cb)) prt_cb(fence, &node->cb);
}

// Keeps a PRT user alive for every fence now in the root's reservation, so the state cannot be
// switched off before that work ends. The VM must still have its root buffer.
void zeduve_vm_prt_fini(zeduve_device* adev, zeduve_vm* vm) {
  dma_resv* resv = vm->root.bo->tbo.base.resv;
  dma_fence* excl = nullptr;
  dma_fence** shared = nullptr;
  u32 shared_count = 0;
  // If the fences cannot be collected, wait for all of them instead; no users are taken on this
  // path.
  if (dma_resv_get_fences(resv, &excl, &shared_count, &shared)) {
    (void)dma_resv_wait_timeout(resv, true, false, 0x7fffffff);
    return;
  }
  // Each callback drops one user, so each fence needs its own get beforehand. A null exclusive
  // fence simply takes and drops one.
  zeduve_vm_prt_get(adev);
  zeduve_vm_add_prt_cb(adev, excl);
  for (u32 i = 0; i < shared_count; ++i) {
    zeduve_vm_prt_get(adev);
    zeduve_vm_add_prt_cb(adev, shared[i]);
  }
  dma_fence_put(excl);
  for (u32 i = 0; i < shared_count; ++i) dma_fence_put(shared[i]);
  kfree(shared);
}

// Frees a mapping that is already off its list and out of the tree. A PRT mapping also gives up
// the user taken when it was inserted, but only after fence signals.
void zeduve_vm_free_mapping(zeduve_device* adev, zeduve_vm*, zeduve_bo_va_mapping* mapping, dma_fence* fence) {
  if (mapping->flags & ZEDUVE_PTE_PRT) zeduve_vm_add_prt_cb(adev, fence);
  kfree(mapping);
}

// ---- bo_va records ------------------------------------------------------------------------

zeduve_bo_va* zeduve_vm_bo_find(zeduve_vm* vm, zeduve_bo* bo) {
  // Walks the buffer's chain of bases, one per VM. The container_of holds only for bases embedded
  // in a bo_va, which the base of a VM's root directory is not.
  for (auto* base = static_cast<zeduve_vm_bo_base*>(bo->vm_bo); base; base = base->next)
    if (base->vm == vm) return container_of(base, zeduve_bo_va, base);
  return nullptr;
}

zeduve_bo* zeduve_bo_va_buffer(const zeduve_bo_va* va) { return va ? va->base.bo : nullptr; }

// Creates the record with one reference and no mappings. It does not look for an existing record
// of the same buffer, so callers use zeduve_vm_bo_find for that. bo may be null for PRT ranges.
zeduve_bo_va* zeduve_vm_bo_add(zeduve_device*, zeduve_vm* vm, zeduve_bo* bo) {
  auto* bo_va = static_cast<zeduve_bo_va*>(kzalloc(sizeof(zeduve_bo_va), GFP_KERNEL));
  if (!bo_va) return nullptr;
  zeduve_vm_bo_base_init(&bo_va->base, vm, bo);
  bo_va->ref_count = 1;
  INIT_LIST_HEAD(&bo_va->valids);
  INIT_LIST_HEAD(&bo_va->invalids);
  // One GPU per system: no buffer lives in another GPU's VRAM.
  return bo_va;
}

namespace {

// -22 when the range is unaligned, wraps, is empty, ends past the buffer or
// reaches the VM's last page.
int zeduve_vm_verify_range(zeduve_device* adev, zeduve_bo* bo, u64 saddr, u64 offset, u64 size) {
  constexpr u64 kLow = ZEDUVE_GPU_PAGE_SIZE - 1;
  if ((saddr & kLow) || (offset & kLow) || (size & kLow)) return -EINVAL;
  // Catches size 0 and sums that wrap: 0xFFFFFFFFFFFFF000 + 0x1000 gives 0. It must precede the
  // checks below, which a wrapped sum could pass.
  if (saddr + size <= saddr || offset + size <= offset) return -EINVAL;
  if (bo && offset + size > zeduve_bo_size(bo)) return -EINVAL;
  // Tests the page of the last byte, so the end itself may touch the limit. With max_pfn 0x100,
  // address 0xFF000 and size 0x1000 give page 0xFF and pass; size 0x2000 gives 0x100 and is
  // refused.
  if ((saddr + size - 1) >> ZEDUVE_GPU_PAGE_SHIFT >= adev->vm_manager.max_pfn) return -EINVAL;
  return 0;
}

void note_moved(zeduve_vm* vm, zeduve_bo_va* bo_va) {
  zeduve_bo* bo = bo_va->base.bo;
  if (bo && zeduve_vm_is_per_vm_bo(vm, bo) && !bo_va->base.moved) zeduve_vm_bo_moved(&bo_va->base);
}

// Common end of map and replace. The mapping starts on invalids because its entries are not
// written yet, and a PRT mapping takes the user that zeduve_vm_free_mapping later gives up.
void zeduve_vm_bo_insert_map(zeduve_device* adev, zeduve_bo_va* bo_va, zeduve_bo_va_mapping* mapping) {
  zeduve_vm* vm = bo_va->base.vm;
  mapping->bo_va = bo_va;
  list_add(&mapping->list, &bo_va->invalids);
  zeduve_vm_va_insert(mapping, &vm->va);
  if (mapping->flags & ZEDUVE_PTE_PRT) zeduve_vm_prt_get(adev);
  note_moved(vm, bo_va);
}

}  // namespace

// Adds a mapping and refuses any overlap with an existing one, whichever buffer that belongs to.
int zeduve_vm_bo_map(zeduve_device* adev, zeduve_bo_va* bo_va, u64 saddr, u64 offset, u64 size, u64 flags) {
  zeduve_bo* bo = bo_va->base.bo;
  zeduve_vm* vm = bo_va->base.vm;
  int r = zeduve_vm_verify_range(adev, bo, saddr, offset, size);
  if (r) return r;
  const u64 s = saddr / ZEDUVE_GPU_PAGE_SIZE;
  // The last page is inclusive: address 0x10000 with size 0x3000 gives s = 16 and l = 16 + 0x2FFF
  // / 4096 = 18.
  const u64 l = s + (size - 1) / ZEDUVE_GPU_PAGE_SIZE;
  zeduve_bo_va_mapping* tmp = zeduve_vm_va_first_overlap(&vm->va, s, l);
  if (tmp) {
    dev_err(adev->dev, "zeduve: bo %p va 0x%010Lx-0x%010Lx conflict with 0x%010Lx-0x%010Lx\n",
            static_cast<void*>(bo), ull{s}, ull{l}, ull{tmp->start}, ull{tmp->last + 1});
    return -EINVAL;
  }
  // The memory is not zeroed. The remaining fields are filled by zeduve_vm_bo_insert_map and the
  // tree insertion.
  auto* mapping = static_cast<zeduve_bo_va_mapping*>(kmalloc(sizeof(zeduve_bo_va_mapping), GFP_KERNEL));
  if (!mapping) return -ENOMEM;
  mapping->start = s;
  mapping->last = l;
  mapping->offset = offset;
  mapping->flags = flags;
  zeduve_vm_bo_insert_map(adev, bo_va, mapping);
  return 0;
}

int zeduve_vm_bo_replace_map(zeduve_device* adev, zeduve_bo_va* bo_va, u64 saddr, u64 offset, u64 size,
                             u64 flags) {
  zeduve_bo* bo = bo_va->base.bo;
  int r = zeduve_vm_verify_range(adev, bo, saddr, offset, size);
  if (r) return r;
  // Allocated before the range is cleared, so running out of memory leaves the old mappings in
  // place. The clearing too can fail only before it changes anything.
  auto* mapping = static_cast<zeduve_bo_va_mapping*>(kmalloc(sizeof(zeduve_bo_va_mapping), GFP_KERNEL));
  if (!mapping) return -ENOMEM;
  r = zeduve_vm_bo_clear_mappings(adev, bo_va->base.vm, saddr, size);
  if (r) {
    kfree(mapping);
    return r;
  }
  mapping->start = saddr / ZEDUVE_GPU_PAGE_SIZE;
  mapping->last = mapping->start + (size - 1) / ZEDUVE_GPU_PAGE_SIZE;
  mapping->offset = offset;
  mapping->flags = flags;
  zeduve_vm_bo_insert_map(adev, bo_va, mapping);
  return 0;
}

// Removes the mapping that starts exactly at the page of saddr; an address inside a mapping gives
// -ENOENT.
int zeduve_vm_bo_unmap(zeduve_device* adev, zeduve_bo_va* bo_va, u64 saddr) {
  zeduve_vm* vm = bo_va->base.vm;
  const u64 s = saddr / ZEDUVE_GPU_PAGE_SIZE;
  zeduve_bo_va_mapping* mapping = nullptr;
  zeduve_bo_va_mapping* m;
  bool valid = true;
  list_for_each_entry(m, &bo_va->valids, list) {
    if (m->start == s) {
      mapping = m;
      break;
    }
  }
  if (!mapping) {
    valid = false;
    list_for_each_entry(m, &bo_va->invalids, list) {
      if (m->start == s) {
        mapping = m;
        break;
      }
    }
    if (!mapping) return -ENOENT;
  }
  list_del(&mapping->list);
  zeduve_vm_va_remove(mapping, &vm->va);
  mapping->bo_va = nullptr;
  // A valid mapping has written entries, so it waits on freed until they are cleared. One from
  // invalids is released right away.
  if (valid) list_add(&mapping->list, &vm->freed);
  else zeduve_vm_free_mapping(adev, vm, mapping, bo_va->last_pt_update);
  return 0;
}

// Empties a page range, cutting mappings that stick out of it. Example: pages 10-19 at offset 0,
// cleared from 12 to 15, leave 10-11 at offset 0 and 16-19 at offset 6 * 4096 = 0x6000, while
// 12-15 goes to freed.
int zeduve_vm_bo_clear_mappings(zeduve_device* adev, zeduve_vm* vm, u64 saddr, u64 size) {
  int r = zeduve_vm_verify_range(adev, nullptr, saddr, 0, size);
  if (r) return r;
  const u64 s = saddr / ZEDUVE_GPU_PAGE_SIZE;
  const u64 l = s + (size - 1) / ZEDUVE_GPU_PAGE_SIZE;
  auto* before = static_cast<zeduve_bo_va_mapping*>(kzalloc(sizeof(zeduve_bo_va_mapping), GFP_KERNEL));
  if (!before) return -ENOMEM;
  // A self-linked list head marks a piece as unused; the last loop tests this. Both pieces are
  // allocated up front so nothing can fail once mappings are being changed.
  INIT_LIST_HEAD(&before->list);
  auto* after = static_cast<zeduve_bo_va_mapping*>(kzalloc(sizeof(zeduve_bo_va_mapping), GFP_KERNEL));
  if (!after) {
    kfree(before);
    return -ENOMEM;
  }
  INIT_LIST_HEAD(&after->list);

  LIST_HEAD(removed);
  zeduve_bo_va_mapping* tmp = zeduve_vm_va_first_overlap(&vm->va, s, l);
  while (tmp) {
    // Fetched before tmp changes lists. This pass leaves the tree alone, since the walk depends on
    // its links.
    zeduve_bo_va_mapping* next = zeduve_vm_va_next_overlap(tmp, s, l);
    // Mappings in the tree do not overlap, so at most one can cross s and at most one can cross l.
    // One piece for each side is therefore enough, and a single mapping may need both.
    if (tmp->start < s) {
      before->start = tmp->start;
      before->last = s - 1;
      before->offset = tmp->offset;
      before->flags = tmp->flags;
      before->bo_va = tmp->bo_va;
      list_add(&before->list, &tmp->bo_va->invalids);
    }
    if (tmp->last > l) {
      after->start = l + 1;
      after->last = tmp->last;
      after->offset = tmp->offset + (l + 1 - tmp->start) * ZEDUVE_GPU_PAGE_SIZE;
      after->flags = tmp->flags;
      after->bo_va = tmp->bo_va;
      list_add(&after->list, &tmp->bo_va->invalids);
    }
    list_del(&tmp->list);
    list_add(&tmp->list, &removed);
    tmp = next;
  }

  zeduve_bo_va_mapping* n;
  // The trimming must follow the removal from the tree: start is the sort key, and last feeds the
  // subtree_last of the ancestors.
  list_for_each_entry_safe(tmp, n, &removed, list) {
    zeduve_vm_va_remove(tmp, &vm->va);
    list_del(&tmp->list);
    if (tmp->start < s) tmp->start = s;
    if (tmp->last > l) tmp->last = l;
    tmp->bo_va = nullptr;
    list_add(&tmp->list, &vm->freed);
  }

  zeduve_bo_va_mapping* splits[2] = {before, after};
  for (zeduve_bo_va_mapping* split : splits) {
    if (list_empty(&split->list)) {
      kfree(split);
      continue;
    }
    // Inserted only now that the originals are gone, so the tree never holds overlapping ranges. A
    // PRT piece takes its own user, because the trimmed original keeps its one until it is freed.
    zeduve_vm_va_insert(split, &vm->va);
    if (split->flags & ZEDUVE_PTE_PRT) zeduve_vm_prt_get(adev);
    note_moved(vm, split->bo_va);
  }
  return 0;
}

// Takes a buffer out of a VM, whatever its ref_count says, and frees the record. Null is accepted.
void zeduve_vm_bo_remove(zeduve_device* adev, zeduve_bo_va* bo_va) {
  if (!bo_va) return;
  zeduve_vm* vm = bo_va->base.vm;
  zeduve_bo* bo = bo_va->base.bo;
  if (bo) {
    if (zeduve_vm_is_per_vm_bo(vm, bo)) vm->bulk_moveable = false;
    for (auto** p = reinterpret_cast<zeduve_vm_bo_base**>(&bo->vm_bo); *p; p = &(*p)->next) {
      if (*p == &bo_va->base) {
        *p = bo_va->base.next;
        break;
      }
    }
  }
  unsigned long f;
  // The record may be on the invalidated or done list, which this lock guards, so it is taken
  // without finding out which list it is.
  spin_lock_irqsave(&vm->invalidated_lock, f);
  list_del_init(&bo_va->base.vm_status);
  spin_unlock_irqrestore(&vm->invalidated_lock, f);

  zeduve_bo_va_mapping* mapping;
  zeduve_bo_va_mapping* next;
  list_for_each_entry_safe(mapping, next, &bo_va->valids, list) {
    list_del(&mapping->list);
    zeduve_vm_va_remove(mapping, &vm->va);
    // Mappings on freed outlive the bo_va, which is freed below, so they must not keep a pointer
    // to it.
    mapping->bo_va = nullptr;
    list_add(&mapping->list, &vm->freed);
  }
  list_for_each_entry_safe(mapping, next, &bo_va->invalids, list) {
    list_del(&mapping->list);
    zeduve_vm_va_remove(mapping, &vm->va);
    zeduve_vm_free_mapping(adev, vm, mapping, bo_va->last_pt_update);
  }
  // Released only after the loop above, which passes this fence on for PRT mappings.
  dma_fence_put(bo_va->last_pt_update);
  kfree(bo_va);
}

// A lookup of a single page, that is, an overlap search with start equal to last.
zeduve_bo_va_mapping* zeduve_vm_find_mapping(zeduve_vm* vm, u64 pfn) {
  return vm ? zeduve_vm_va_first_overlap(&vm->va, pfn, pfn) : nullptr;
}

// Tells each VM holding the buffer that its entries are out of date, by moving the base to the
// matching status list.
void zeduve_vm_bo_invalidate(zeduve_device*, zeduve_bo* bo, bool evicted) {
  // A page table's shadow stands for the table.
  if (bo->parent && bo->tbo.type == ttm_bo_type_kernel && bo->tbo.destroy == zeduve_bo_vm_destroy &&
      to_zeduve_bo_vm(bo->parent)->shadow == bo)
    bo = bo->parent;
  for (auto* base = static_cast<zeduve_vm_bo_base*>(bo->vm_bo); base; base = base->next) {
    zeduve_vm* vm = base->vm;
    // Eviction is handled before the moved test, so a base already marked moved still reaches the
    // evicted list.
    if (evicted && zeduve_vm_is_per_vm_bo(vm, bo)) {
      zeduve_vm_bo_evicted(base);
      continue;
    }
    // Already marked and not rewritten since, so it needs no second queueing.
    if (base->moved) continue;
    base->moved = true;
    // Page tables go to relocated, so their parents' directory entries get rewritten. Other per-VM
    // buffers go to moved, and buffers with their own reservation to invalidated.
    if (bo->tbo.type == ttm_bo_type_kernel && zeduve_vm_is_per_vm_bo(vm, bo)) zeduve_vm_bo_relocated(base);
    else if (zeduve_vm_is_per_vm_bo(vm, bo)) zeduve_vm_bo_moved(base);
    else zeduve_vm_bo_invalidated(base);
  }
}

void zeduve_vm_bo_trace_cs(zeduve_vm*, void*) {}

}  // namespace orv
