// The radix tree under the IDR: the XArray's node type and entry encoding,
// read with the radix tree's root flags (bit 2: an IDR tree; bits 4..24: the
// allocation flags for new nodes; bits 25..27: the root's tags 0..2).  Its
// users hold their own lock around every change; lookups take none.
#pragma once

#include "include/kernel/xarray.h"

namespace orv {

using radix_tree_root = xarray;

inline constexpr gfp_t ROOT_IS_IDR = 0x4;
inline constexpr unsigned ROOT_TAG_SHIFT = XA_FLAGS_MARK_SHIFT;
inline constexpr gfp_t RADIX_TREE_GFP_MASK = 0x1fffff0;  // bits 4..24
inline constexpr unsigned RADIX_TREE_MAX_TAGS = XA_MAX_MARKS;
inline constexpr unsigned RADIX_TREE_MAP_SHIFT = XA_CHUNK_SHIFT;
inline constexpr unsigned RADIX_TREE_MAP_SIZE = XA_CHUNK_SIZE;
inline constexpr int RADIX_TREE_PRELOAD_SIZE = 11;  // the node reserve's capacity

#define RADIX_TREE_INIT(mask) ::orv::xarray { {}, (mask), nullptr }
#define RADIX_TREE(name, mask) ::orv::radix_tree_root name = RADIX_TREE_INIT(mask)
inline void INIT_RADIX_TREE(radix_tree_root* root, gfp_t mask) {
  root->xa_flags = mask;
  root->xa_head = nullptr;
}

// Whether allocation flags allow the caller to sleep: the whole of GFP_KERNEL.
inline bool radix_tree_gfp_may_sleep(gfp_t gfp) { return (gfp & 0xcc0) == 0xcc0; }

// Start-up: creates the node cache.
void radix_tree_init();
// Fills the node reserve for allocations that cannot sleep: 0, or -12 when
// it could not be filled (it keeps what it got).  Warns once when gfp does
// not allow sleeping.
int radix_tree_preload(gfp_t gfp);
// Preloads only when gfp allows sleeping.
int radix_tree_maybe_preload(gfp_t gfp);
inline void radix_tree_preload_end() {}
// Nodes held by the reserve (for tests and the figures).
int radix_tree_reserve_count();

// -17 when the index is used, -12 without memory.
int radix_tree_insert(radix_tree_root* root, unsigned long index, void* item);
void* radix_tree_lookup(const radix_tree_root* root, unsigned long index);
void** radix_tree_lookup_slot(const radix_tree_root* root, unsigned long index);
// Deletes only when the slot holds item (any item when NULL); the item or NULL.
void* radix_tree_delete_item(radix_tree_root* root, unsigned long index, void* item);
void* radix_tree_delete(radix_tree_root* root, unsigned long index);
// Replaces a present entry in place (a slot from radix_tree_lookup_slot).
void radix_tree_replace_slot(radix_tree_root* root, void** slot, void* item);
void* radix_tree_tag_set(radix_tree_root* root, unsigned long index, unsigned int tag);
void* radix_tree_tag_clear(radix_tree_root* root, unsigned long index, unsigned int tag);
int radix_tree_tag_get(const radix_tree_root* root, unsigned long index, unsigned int tag);
inline int radix_tree_tagged(const radix_tree_root* root, unsigned int tag) {
  return (root->xa_flags >> (ROOT_TAG_SHIFT + tag)) & 1;
}
unsigned int radix_tree_gang_lookup(const radix_tree_root* root, void** results, unsigned long first_index,
                                    unsigned int max_items);
unsigned int radix_tree_gang_lookup_tag(const radix_tree_root* root, void** results, unsigned long first_index,
                                        unsigned int max_items, unsigned int tag);
unsigned int radix_tree_gang_lookup_tag_slot(const radix_tree_root* root, void*** results,
                                             unsigned long first_index, unsigned int max_items, unsigned int tag);

// Iteration: one entry per chunk.
struct radix_tree_iter {
  unsigned long index;
  unsigned long next_index;
  unsigned long tags;
  radix_tree_node* node;
};
inline constexpr unsigned RADIX_TREE_ITER_TAG_MASK = 0x0f;
inline constexpr unsigned RADIX_TREE_ITER_TAGGED = 0x10;

inline void** radix_tree_iter_init(radix_tree_iter* iter, unsigned long start) {
  iter->index = 0;
  iter->next_index = start;
  iter->tags = 0;
  iter->node = nullptr;
  return nullptr;
}
// The slot of the next present (or, with RADIX_TREE_ITER_TAGGED, tagged)
// entry at or after iter->next_index; NULL when none.
void** radix_tree_next_chunk(const radix_tree_root* root, radix_tree_iter* iter, unsigned flags);
inline void** radix_tree_iter_resume(void** slot, radix_tree_iter* iter) {
  (void)slot;
  iter->next_index = iter->index + 1;
  return nullptr;
}
void** radix_tree_iter_delete(radix_tree_root* root, radix_tree_iter* iter, void** slot);

#define radix_tree_for_each_slot(slot, root, iter, start)                                   \
  for ((slot) = ::orv::radix_tree_iter_init((iter), (start));                               \
       (slot) || ((slot) = ::orv::radix_tree_next_chunk((root), (iter), 0)); (slot) = nullptr)
#define radix_tree_for_each_tagged(slot, root, iter, start, tag)                            \
  for ((slot) = ::orv::radix_tree_iter_init((iter), (start));                               \
       (slot) || ((slot) = ::orv::radix_tree_next_chunk((root), (iter),                     \
                                                        ::orv::RADIX_TREE_ITER_TAGGED | (tag))); \
       (slot) = nullptr)

}  // namespace orv
