// The radix tree: the node cache and its reserve for allocations that cannot
// sleep, and the operations the IDR is built on.
#include "include/kernel/radix-tree.h"

#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "lib/xa_tree.h"

namespace orv {

namespace {

constinit kmem_cache* radix_tree_node_cachep = nullptr;

// The reserve: one list for the whole system, linked through the parent field.
struct node_reserve {
  int nr;
  radix_tree_node* nodes;
};
constinit node_reserve reserve = {0, nullptr};

void radix_tree_node_ctor(void* arg) {
  auto* node = static_cast<radix_tree_node*>(arg);
  memset(node, 0, sizeof(*node));
  node->private_list.next = node->private_list.prev = &node->private_list;
}

radix_tree_node* reserve_pop() {
  irq_masked masked;
  radix_tree_node* node = reserve.nodes;
  if (!node) return nullptr;
  reserve.nodes = node->parent;
  reserve.nr--;
  node->parent = nullptr;
  return node;
}

int fill_reserve(gfp_t gfp) {
  gfp &= ~__GFP_ACCOUNT;
  for (;;) {
    {
      irq_masked masked;
      if (reserve.nr >= RADIX_TREE_PRELOAD_SIZE) return 0;
    }
    radix_tree_node* node = xa_tree::cache_alloc(gfp);
    if (!node) return -ENOMEM;
    irq_masked masked;
    if (reserve.nr >= RADIX_TREE_PRELOAD_SIZE) {
      xa_tree::node_free_unused(node);
      return 0;
    }
    node->parent = reserve.nodes;
    reserve.nodes = node;
    reserve.nr++;
  }
}

xa_tree::policy policy_of(const radix_tree_root* root) {
  const bool idr = root->xa_flags & ROOT_IS_IDR;
  return {.track_free = idr, .keep_leaf = idr, .zero_busy = false};
}

// Nodes for the radix tree: from the cache when the flags allow sleeping or
// in an interrupt handler; otherwise the cache without warning, then the
// reserve.
struct radix_source : xa_tree::node_source {
  gfp_t gfp;
};

radix_tree_node* radix_alloc(xa_tree::node_source* s) {
  const gfp_t gfp = static_cast<radix_source*>(s)->gfp;
  if (radix_tree_gfp_may_sleep(gfp) || in_hardirq()) return xa_tree::cache_alloc(gfp);
  radix_tree_node* node = xa_tree::cache_alloc(gfp | __GFP_NOWARN);
  if (node) return node;
  return reserve_pop();
}

inline bool index_ok(unsigned long index) { return index <= 0xffffffffUL; }

void node_rcu_free(rcu_head* head) {
  auto* node = reinterpret_cast<radix_tree_node*>(reinterpret_cast<char*>(head) -
                                                  offsetof(radix_tree_node, private_list));
  xa_tree::node_free_unused(node);
}

}  // namespace

namespace xa_tree {

radix_tree_node* cache_alloc(gfp_t gfp) {
  if (!radix_tree_node_cachep) return nullptr;  // before start-up's cache creation
  auto* node = static_cast<radix_tree_node*>(kmem_cache_alloc(radix_tree_node_cachep, gfp & ~__GFP_ZERO));
  BUG_ON(node && (reinterpret_cast<uintptr_t>(node) & 3));  // node entries need the low bits
  return node;
}

radix_tree_node* radix_node_alloc(gfp_t gfp) {
  radix_source src;
  src.alloc = radix_alloc;
  src.gfp = gfp;
  return radix_alloc(&src);
}

void node_free_unused(radix_tree_node* node) {
  // A node goes back to the cache cleared, as the constructor left it.
  memset(node->slots, 0, sizeof(node->slots));
  memset(node->tags, 0, sizeof(node->tags));
  node->private_list.next = node->private_list.prev = &node->private_list;
  kmem_cache_free(radix_tree_node_cachep, node);
}

void node_free_after_grace(radix_tree_node* node) {
  // The list link is free once the node has left its tree: it carries the
  // deferred free.
  static_assert(sizeof(node->private_list) == sizeof(rcu_head));
  call_rcu(reinterpret_cast<rcu_head*>(&node->private_list), node_rcu_free);
}

}  // namespace xa_tree

void radix_tree_init() {
  if (radix_tree_node_cachep) return;
  radix_tree_node_cachep = kmem_cache_create("radix_tree_node", sizeof(radix_tree_node), 0,
                                             SLAB_RECLAIM_ACCOUNT, radix_tree_node_ctor);
  // The processor-teardown hook "lib/radix:dead" would free the reserve; with
  // one processor it never runs, so nothing is registered.
  WARN_ON_ONCE(!radix_tree_node_cachep);
}

int radix_tree_preload(gfp_t gfp) {
  WARN_ON_ONCE(!radix_tree_gfp_may_sleep(gfp));
  return fill_reserve(gfp);
}

int radix_tree_maybe_preload(gfp_t gfp) {
  if (radix_tree_gfp_may_sleep(gfp)) return fill_reserve(gfp);
  return 0;
}

int radix_tree_reserve_count() {
  irq_masked masked;
  return reserve.nr;
}

int radix_tree_insert(radix_tree_root* root, unsigned long index, void* item) {
  BUG_ON(xa_is_internal(item));
  if (!index_ok(index)) return -EINVAL;
  const xa_tree::policy p = policy_of(root);
  radix_source src;
  src.alloc = radix_alloc;
  src.gfp = root->xa_flags & RADIX_TREE_GFP_MASK;
  void** slot;
  radix_tree_node* node;
  const int r = xa_tree::create(root, static_cast<u32>(index), p, &src, !p.keep_leaf, &slot, &node);
  if (r) return r;
  if (*slot) return -EEXIST;
  xa_tree::store(root, node, slot, item, p);
  return 0;
}

void* radix_tree_lookup(const radix_tree_root* root, unsigned long index) {
  if (!index_ok(index)) return nullptr;
  return xa_tree::load(root, static_cast<u32>(index));
}

void** radix_tree_lookup_slot(const radix_tree_root* root, unsigned long index) {
  if (!index_ok(index)) return nullptr;
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(root, static_cast<u32>(index), &node);
  return slot && *slot ? slot : nullptr;
}

void* radix_tree_delete_item(radix_tree_root* root, unsigned long index, void* item) {
  if (!index_ok(index)) return nullptr;
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(root, static_cast<u32>(index), &node);
  if (!slot || !*slot) return nullptr;
  if (item && *slot != item) return nullptr;
  return xa_tree::store(root, node, slot, nullptr, policy_of(root));
}

void* radix_tree_delete(radix_tree_root* root, unsigned long index) { return radix_tree_delete_item(root, index, nullptr); }

void radix_tree_replace_slot(radix_tree_root* root, void** slot, void* item) {
  BUG_ON(xa_is_internal(item) && !xa_is_zero(item));
  // The slot alone does not name its node, so a change of the slot's use
  // (empty or used, value or pointer) cannot be counted: it is refused.
  if (WARN_ON_ONCE(!*slot != !item || xa_is_value(*slot) != xa_is_value(item))) return;
  (void)root;
  __atomic_store_n(slot, item, __ATOMIC_RELEASE);
}

void* radix_tree_tag_set(radix_tree_root* root, unsigned long index, unsigned int tag) {
  radix_tree_node* node;
  void** slot = index_ok(index) ? xa_tree::lookup_slot(root, static_cast<u32>(index), &node) : nullptr;
  BUG_ON(!slot);  // tagging an index outside the tree
  if (!*slot) return nullptr;
  if (node)
    xa_tree::tag_set(root, node, static_cast<unsigned>(slot - node->slots), tag);
  else
    root->xa_flags |= XA_FLAGS_MARK(tag);
  return *slot;
}

void* radix_tree_tag_clear(radix_tree_root* root, unsigned long index, unsigned int tag) {
  if (!index_ok(index)) return nullptr;
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(root, static_cast<u32>(index), &node);
  if (!slot || !*slot) return nullptr;
  if (!node) {
    root->xa_flags &= ~XA_FLAGS_MARK(tag);
  } else {
    const unsigned offset = static_cast<unsigned>(slot - node->slots);
    if (xa_tree::node_tag_get(node, tag, offset)) xa_tree::tag_clear(root, node, offset, tag);
  }
  return *slot;
}

int radix_tree_tag_get(const radix_tree_root* root, unsigned long index, unsigned int tag) {
  if (!index_ok(index)) return 0;
  return xa_tree::tag_get(root, static_cast<u32>(index), tag);
}

namespace {

// The next present (tag < 0) or tagged entry at or after *index, skipping
// the zero entries of NULL ids; false when none.
bool next_entry(const radix_tree_root* root, u32* index, int tag, void** entry) {
  for (;;) {
    bool found;
    if (tag < 0)
      found = xa_tree::find_present(root, index, 0xffffffffu, entry);
    else
      found = xa_tree::find_marked(root, index, 0xffffffffu, static_cast<unsigned>(tag), entry) == 1;
    if (!found) return false;
    if (*entry && !xa_is_internal(*entry)) return true;
    if (*index == 0xffffffffu) return false;
    ++*index;
  }
}

unsigned int gang(const radix_tree_root* root, void** results, void*** slots, unsigned long first,
                  unsigned int max_items, int tag) {
  if (!index_ok(first)) return 0;
  unsigned int n = 0;
  u32 index = static_cast<u32>(first);
  void* entry;
  while (n < max_items && next_entry(root, &index, tag, &entry)) {
    if (results) results[n] = entry;
    if (slots) {
      radix_tree_node* node;
      slots[n] = xa_tree::lookup_slot(root, index, &node);
    }
    ++n;
    if (index == 0xffffffffu) break;
    ++index;
  }
  return n;
}

}  // namespace

unsigned int radix_tree_gang_lookup(const radix_tree_root* root, void** results, unsigned long first_index,
                                    unsigned int max_items) {
  return gang(root, results, nullptr, first_index, max_items, -1);
}

unsigned int radix_tree_gang_lookup_tag(const radix_tree_root* root, void** results, unsigned long first_index,
                                        unsigned int max_items, unsigned int tag) {
  return gang(root, results, nullptr, first_index, max_items, static_cast<int>(tag));
}

unsigned int radix_tree_gang_lookup_tag_slot(const radix_tree_root* root, void*** results,
                                             unsigned long first_index, unsigned int max_items, unsigned int tag) {
  return gang(root, nullptr, results, first_index, max_items, static_cast<int>(tag));
}

void** radix_tree_next_chunk(const radix_tree_root* root, radix_tree_iter* iter, unsigned flags) {
  if (!index_ok(iter->next_index)) return nullptr;
  // After the top index the walk is over (next_index wrapped to 0 past it).
  if (iter->next_index == 0 && iter->index == 0xffffffffUL) return nullptr;
  u32 index = static_cast<u32>(iter->next_index);
  const int tag = (flags & RADIX_TREE_ITER_TAGGED) ? static_cast<int>(flags & RADIX_TREE_ITER_TAG_MASK) : -1;
  void* entry;
  if (!next_entry(root, &index, tag, &entry)) return nullptr;
  radix_tree_node* node;
  void** slot = xa_tree::lookup_slot(root, index, &node);
  iter->index = index;
  iter->next_index = static_cast<u32>(index + 1);
  iter->node = node;
  iter->tags = 0;
  return slot;
}

void** radix_tree_iter_delete(radix_tree_root* root, radix_tree_iter* iter, void** slot) {
  radix_tree_delete_item(root, iter->index, nullptr);
  return radix_tree_iter_resume(slot, iter);
}

}  // namespace orv
