// Walks the byte ranges of a resource: the nodes of a VRAM resource in the
// order of the buffer's bytes, one range for any other resource.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/printk.h"

namespace orv {

struct zeduve_res_cursor {
  u64 start;        // GPU-side byte offset of the current range within its memory type
  u64 size;         // bytes left in the current range
  u64 remaining;    // bytes left in the walk
  drm_mm_node* node;  // current node of a VRAM resource, else none
};

// A range past the resource is a fatal check for VRAM and GTT resources
// and a warning for system ones.
inline void zeduve_res_first(ttm_resource* res, u64 start, u64 size, zeduve_res_cursor* cur) {
  if (!res || res->mem_type != TTM_PL_VRAM) {
    if (res) {
      const u64 total = u64{res->num_pages} << 12;
      if (res->mem_type == TTM_PL_TT) BUG_ON(start + size > total);
      else WARN_ON(start + size > total);
    }
    cur->start = start + (res && res->mem_type == TTM_PL_TT && res->start != 0x7fffffffu ? u64{res->start} << 12 : 0);
    cur->size = size;
    cur->remaining = size;
    cur->node = nullptr;
    return;
  }
  BUG_ON(start + size > (u64{res->num_pages} << 12));
  drm_mm_node* node = zeduve_vram_nodes(res);
  while (start >= (node->size << 12)) {
    start -= node->size << 12;
    ++node;
  }
  cur->start = (node->start << 12) + start;
  const u64 left = (node->size << 12) - start;
  cur->size = left < size ? left : size;
  cur->remaining = size;
  cur->node = node;
}

inline void zeduve_res_next(zeduve_res_cursor* cur, u64 size) {
  BUG_ON(size > cur->remaining);
  cur->remaining -= size;
  if (!cur->remaining) return;
  cur->size -= size;
  if (cur->size) {
    cur->start += size;
    return;
  }
  BUG_ON(!cur->node);
  drm_mm_node* node = ++cur->node;
  cur->start = node->start << 12;
  cur->size = (node->size << 12) < cur->remaining ? node->size << 12 : cur->remaining;
}

}  // namespace orv
