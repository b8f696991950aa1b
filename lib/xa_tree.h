// The tree core shared by the XArray and the radix tree (IDR): walking,
// growing, storing with count and tag upkeep, shrinking, tag propagation and
// the marked and present searches.  Callers hold the tree's lock for every
// change and choose the node source.
#pragma once

#include "include/kernel/xarray.h"

namespace orv::xa_tree {

// How a tree treats its free tag (tag 0) and index 0.
struct policy {
  bool track_free;    // tag 0 marks free slots (allocating array, IDR)
  bool keep_leaf;     // index 0 stays in a node: never in the head (IDR)
  bool zero_busy;     // index 0 is reserved: an empty array holds a zero entry there
};

// Where new nodes come from: returns NULL when none can be had.
struct node_source {
  radix_tree_node* (*alloc)(node_source* src);
};

inline constexpr u64 kIndexLimit = 0x100000000ull;  // indices are 32 bits

inline u64 node_span(const radix_tree_node* node) { return u64{XA_CHUNK_SIZE} << node->shift; }
// The largest index a head covers: 0 for a non-node head.
inline u64 head_max_index(const void* head) {
  if (!xa_is_node(head)) return 0;
  return node_span(xa_to_node(head)) - 1;
}

inline bool node_tag_get(const radix_tree_node* node, unsigned mark, unsigned offset) {
  return test_bit(offset, node->tags[mark]);
}
inline bool node_any_tag(const radix_tree_node* node, unsigned mark) {
  for (unsigned w = 0; w < XA_MARK_LONGS; ++w)
    if (node->tags[mark][w]) return true;
  return false;
}

// The entry at index (raw: zero entries are returned as they are).
void* load(const xarray* xa, u32 index);
// The slot of index, or NULL when the path does not exist.  *node gets the
// leaf (NULL for the head).
void** lookup_slot(const xarray* xa, u32 index, radix_tree_node** node);
// Creates the path to index: 0 with *slot and *node set, or -12.  The head
// may hold index 0 only when head_ok.
int create(xarray* xa, u32 index, const policy& p, node_source* src, bool head_ok, void*** slot,
           radix_tree_node** node);
// Stores entry into slot (of node, NULL for the head), keeping counts and
// tags: a NULL store resets the slot's tags (free set again when tracking),
// a store into an empty slot of a tracking tree clears its free tag.  Empty
// nodes are removed and the tree shrinks.  Returns the previous entry.
void* store(xarray* xa, radix_tree_node* node, void** slot, void* entry, const policy& p);

void tag_set(xarray* xa, radix_tree_node* node, unsigned offset, unsigned mark);
void tag_clear(xarray* xa, radix_tree_node* node, unsigned offset, unsigned mark);
bool tag_get(const xarray* xa, u32 index, unsigned mark);

// The lock-free readers (load, tag_get, find_marked, find_present) run inside
// an RCU read-side section of their own and walk again from the head when
// they meet a retry entry.
//
// The first index at or after *index up to max whose slot carries mark; in
// a tracking tree an empty marked slot is a free index.  Results: 1 found
// (*index, *entry set), 0 none up to max, -1 "bounds": the tree ends below
// *index, which holds the first index past it (still at most max).
int find_marked(const xarray* xa, u32* index, u32 max, unsigned mark, void** entry);
// The first present (non-empty) entry at or after *index up to max.
bool find_present(const xarray* xa, u32* index, u32 max, void** entry);

// Frees every node (post-order) and empties the head; tags are the caller's.
void destroy_nodes(xarray* xa);

// Node cache, allocation and deferred freeing.
radix_tree_node* cache_alloc(gfp_t gfp);
// A node for the radix tree: the cache when gfp allows sleeping or in an
// interrupt handler, else the cache without warning and then the reserve.
radix_tree_node* radix_node_alloc(gfp_t gfp);
// Frees a node once lock-free readers are done with it: after a grace
// period its slots and tags are cleared and it returns to the cache.  Until
// then it keeps what it held, so a reader inside a walk still sees its
// entries or the retry entry that sends it back to the head.
void node_free_after_grace(radix_tree_node* node);
// Returns a node no reader has seen (a preallocated node left unused, a
// reserve node beyond the reserve's size) to the cache at once.
void node_free_unused(radix_tree_node* node);

}  // namespace orv::xa_tree
