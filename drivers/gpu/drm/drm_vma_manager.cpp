// The map-offset manager: unique page ranges in a device's mappable space
// for buffer objects, with the set of files allowed to map each.
#include "include/drm/drm_gem.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// The range and the lookups are in pages, not bytes: `page_offset` is the first page handed out
// and `size` the number of pages after it.
void drm_vma_offset_manager_init(drm_vma_offset_manager* mgr, unsigned long page_offset, unsigned long size) {
  init_rwsem(&mgr->vm_lock);
  drm_mm_init(&mgr->vm_addr_space_mm, page_offset, size);
}

void drm_vma_offset_manager_destroy(drm_vma_offset_manager* mgr) { drm_mm_takedown(&mgr->vm_addr_space_mm); }

// Zeroing makes the node count as not allocated, which add and remove test. A node that still has
// a range or allowed files must not be reset, since its links and entries would be lost.
void drm_vma_node_reset(drm_vma_offset_node* node) {
  memset(node, 0, sizeof(*node));
  node->vm_files = RB_ROOT;
  init_rwsem(&node->vm_lock);
}

// Takes no lock itself: the caller holds `vm_lock` across the call and for as long as it relies on
// the result.
drm_vma_offset_node* drm_vma_offset_lookup_locked(drm_vma_offset_manager* mgr, unsigned long start,
                                                  unsigned long pages) {
  drm_mm_node* best = nullptr;
  rb_node* iter = mgr->vm_addr_space_mm.interval_tree.rb_root.rb_node;
  while (iter) {
    drm_mm_node* node = rb_entry(iter, drm_mm_node, rb);
    // Remembers the last node starting at or before `start`, then looks right for a closer one.
    // With nodes at 100 and 200, a lookup of 108 ends with the one at 100.
    if (start >= node->start) {
      best = node;
      if (start == node->start) break;
      iter = iter->rb_right;
    } else {
      iter = iter->rb_left;
    }
  }
  // The whole request must fit. A node at 100 of 16 pages ends at 116, so start 108 with 4 pages
  // (112) matches and with 10 pages (118) does not. The sum is 64-bit so that it cannot wrap where
  // unsigned long has 32 bits.
  if (best && best->start + best->size >= static_cast<u64>(start) + pages)
    return container_of(best, drm_vma_offset_node, vm_node);
  return nullptr;
}

int drm_vma_offset_add(drm_vma_offset_manager* mgr, drm_vma_offset_node* node, unsigned long pages) {
  int ret = 0;
  down_write(&mgr->vm_lock);
  // A node that already has a range keeps it and the call returns 0, whatever `pages` says.
  if (!drm_mm_node_allocated(&node->vm_node))
    ret = drm_mm_insert_node_generic(&mgr->vm_addr_space_mm, &node->vm_node, pages, 0, 0, DRM_MM_INSERT_BEST);
  up_write(&mgr->vm_lock);
  return ret;
}

void drm_vma_offset_remove(drm_vma_offset_manager* mgr, drm_vma_offset_node* node) {
  down_write(&mgr->vm_lock);
  if (drm_mm_node_allocated(&node->vm_node)) {
    drm_mm_remove_node(&node->vm_node);
    memset(&node->vm_node, 0, sizeof(node->vm_node));
  }
  up_write(&mgr->vm_lock);
}

int drm_vma_node_allow(drm_vma_offset_node* node, drm_file* tag) {
  // Allocated before the lock is taken, as GFP_KERNEL may sleep; the entry may turn out not to be
  // needed.
  auto* neu = static_cast<drm_vma_offset_file*>(kmalloc(sizeof(drm_vma_offset_file), GFP_KERNEL));
  int ret = 0;
  down_write(&node->vm_lock);
  rb_node** iter = &node->vm_files.rb_node;
  rb_node* parent = nullptr;
  while (*iter) {
    parent = *iter;
    auto* entry = rb_entry(*iter, drm_vma_offset_file, vm_rb);
    if (tag == entry->vm_tag) {
      entry->vm_count++;
      goto unlock;
    }
    iter = reinterpret_cast<uintptr_t>(tag) > reinterpret_cast<uintptr_t>(entry->vm_tag) ? &(*iter)->rb_right
                                                                                         : &(*iter)->rb_left;
  }
  // A failed allocation matters only here: a tag already in the tree has been counted without it.
  if (!neu) {
    ret = -ENOMEM;
    goto unlock;
  }
  neu->vm_tag = tag;
  neu->vm_count = 1;
  rb_link_node(&neu->vm_rb, parent, iter);
  rb_insert_color(&neu->vm_rb, &node->vm_files);
  // The tree owns the entry now; clearing the pointer keeps the shared exit from freeing it.
  neu = nullptr;
unlock:
  up_write(&node->vm_lock);
  kfree(neu);
  return ret;
}

void drm_vma_node_revoke(drm_vma_offset_node* node, drm_file* tag) {
  down_write(&node->vm_lock);
  rb_node* iter = node->vm_files.rb_node;
  while (iter) {
    auto* entry = rb_entry(iter, drm_vma_offset_file, vm_rb);
    if (tag == entry->vm_tag) {
      // Grants are counted: after two allows the first revoke leaves 1 and access stays, the
      // second removes the entry. An unknown tag changes nothing.
      if (!--entry->vm_count) {
        rb_erase(&entry->vm_rb, &node->vm_files);
        kfree(entry);
      }
      break;
    }
    iter = reinterpret_cast<uintptr_t>(tag) > reinterpret_cast<uintptr_t>(entry->vm_tag) ? iter->rb_right
                                                                                        : iter->rb_left;
  }
  up_write(&node->vm_lock);
}

bool drm_vma_node_is_allowed(drm_vma_offset_node* node, drm_file* tag) {
  down_read(&node->vm_lock);
  rb_node* iter = node->vm_files.rb_node;
  bool found = false;
  while (iter) {
    auto* entry = rb_entry(iter, drm_vma_offset_file, vm_rb);
    if (tag == entry->vm_tag) {
      found = true;
      break;
    }
    iter = reinterpret_cast<uintptr_t>(tag) > reinterpret_cast<uintptr_t>(entry->vm_tag) ? iter->rb_right
                                                                                        : iter->rb_left;
  }
  up_read(&node->vm_lock);
  return found;
}

}  // namespace orv
