// The XArray: a resizable array of pointers and small integers indexed by
// 32-bit integers, with three marks per entry, free-index allocation
// (allocating arrays) and lock-free lookups.  It shares its node type and
// entry encoding with the radix tree (include/kernel/radix-tree.h).
//
// Entries (one word in a slot or in the head):
//   0                     empty
//   bit 0 set             value entry: integer v stored as 2v + 1
//   bits 1..0 = 10        internal entry: a node (address + 2), the retry
//                         entry (256), the zero entry (257), a sibling
//                         (0..62) or an error (-4095..-1)
//   bits 1..0 = 00        a caller's pointer (4-byte aligned)
#pragma once

#include "include/kernel/bitmap.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

// --- entries ---

inline void* xa_mk_value(unsigned long v) { return reinterpret_cast<void*>((v << 1) | 1); }
inline unsigned long xa_to_value(const void* entry) { return reinterpret_cast<uintptr_t>(entry) >> 1; }
inline bool xa_is_value(const void* entry) { return reinterpret_cast<uintptr_t>(entry) & 1; }
inline void* xa_mk_internal(long v) { return reinterpret_cast<void*>((static_cast<uintptr_t>(v) << 2) | 2); }
inline long xa_to_internal(const void* entry) { return static_cast<long>(reinterpret_cast<intptr_t>(entry) >> 2); }
inline bool xa_is_internal(const void* entry) { return (reinterpret_cast<uintptr_t>(entry) & 3) == 2; }
inline void* const XA_RETRY_ENTRY = reinterpret_cast<void*>(1026);  // internal 256
inline void* const XA_ZERO_ENTRY = reinterpret_cast<void*>(1030);   // internal 257
inline bool xa_is_retry(const void* entry) { return entry == XA_RETRY_ENTRY; }
inline bool xa_is_zero(const void* entry) { return entry == XA_ZERO_ENTRY; }
inline bool xa_is_err(const void* entry) {
  return xa_is_internal(entry) && reinterpret_cast<uintptr_t>(entry) >= reinterpret_cast<uintptr_t>(xa_mk_internal(-4095));
}
inline int xa_err(const void* entry) { return xa_is_err(entry) ? static_cast<int>(xa_to_internal(entry)) : 0; }
inline bool xa_is_sibling(const void* entry) {
  return xa_is_internal(entry) && reinterpret_cast<uintptr_t>(entry) < reinterpret_cast<uintptr_t>(xa_mk_internal(63));
}
// Nodes lie above the small internal numbers and below the errors.
inline bool xa_is_node(const void* entry) {
  return xa_is_internal(entry) && reinterpret_cast<uintptr_t>(entry) > 4096 && !xa_is_err(entry);
}

// --- nodes ---

inline constexpr unsigned XA_CHUNK_SHIFT = 6;
inline constexpr unsigned XA_CHUNK_SIZE = 64;
inline constexpr unsigned XA_CHUNK_MASK = 63;
inline constexpr unsigned XA_MAX_MARKS = 3;
inline constexpr unsigned XA_MARK_LONGS = XA_CHUNK_SIZE / BITS_PER_LONG;

struct xarray;

// The node both trees use.  A tag (mark) bit is set when some entry below
// that slot carries the tag.
struct radix_tree_node {
  u8 shift;      // index bits below this node; 0 for a leaf
  u8 offset;     // this node's slot in its parent
  u8 count;      // used slots
  u8 nr_values;  // value entries among them
  radix_tree_node* parent;
  xarray* array;
  struct {
    void* next;
    void* prev;
  } private_list;  // list link; also the deferred-free head
  void* slots[XA_CHUNK_SIZE];
  unsigned long tags[XA_MAX_MARKS][XA_MARK_LONGS];
};
using xa_node = radix_tree_node;

inline radix_tree_node* xa_to_node(const void* entry) {
  return reinterpret_cast<radix_tree_node*>(reinterpret_cast<uintptr_t>(entry) - 2);
}
inline void* xa_mk_node(const radix_tree_node* node) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(node) | 2);
}

// --- arrays ---

using xa_mark_t = unsigned;
inline constexpr xa_mark_t XA_MARK_0 = 0;
inline constexpr xa_mark_t XA_MARK_1 = 1;
inline constexpr xa_mark_t XA_MARK_2 = 2;
inline constexpr xa_mark_t XA_FREE_MARK = XA_MARK_0;
inline constexpr xa_mark_t XA_PRESENT = 8;  // search filter: any present entry

inline constexpr gfp_t XA_FLAGS_LOCK_IRQ = 0x1;
inline constexpr gfp_t XA_FLAGS_LOCK_BH = 0x2;
inline constexpr gfp_t XA_FLAGS_TRACK_FREE = 0x4;
inline constexpr gfp_t XA_FLAGS_ZERO_BUSY = 0x8;
inline constexpr gfp_t XA_FLAGS_ALLOC_WRAPPED = 0x10;
inline constexpr gfp_t XA_FLAGS_ACCOUNT = 0x20;
inline constexpr unsigned XA_FLAGS_MARK_SHIFT = 25;
inline constexpr gfp_t XA_FLAGS_MARK(xa_mark_t mark) { return 1u << (XA_FLAGS_MARK_SHIFT + mark); }
inline constexpr gfp_t XA_FLAGS_ALLOC = XA_FLAGS_TRACK_FREE | XA_FLAGS_MARK(XA_FREE_MARK);  // 0x2000004
inline constexpr gfp_t XA_FLAGS_ALLOC1 = XA_FLAGS_TRACK_FREE | XA_FLAGS_ZERO_BUSY;         // 0xc

inline constexpr gfp_t __GFP_ACCOUNT = 0x400000;

struct xarray {
  [[no_unique_address]] spinlock_t xa_lock;  // interrupt masking: holds nothing
  gfp_t xa_flags;
  void* xa_head;
};

#define XARRAY_INIT(flags) ::orv::xarray { {}, (flags), nullptr }
#define DEFINE_XARRAY_FLAGS(name, flags) ::orv::xarray name = XARRAY_INIT(flags)
#define DEFINE_XARRAY(name) DEFINE_XARRAY_FLAGS(name, 0)
#define DEFINE_XARRAY_ALLOC(name) DEFINE_XARRAY_FLAGS(name, ::orv::XA_FLAGS_ALLOC)
#define DEFINE_XARRAY_ALLOC1(name) DEFINE_XARRAY_FLAGS(name, ::orv::XA_FLAGS_ALLOC1)

inline void xa_init_flags(xarray* xa, gfp_t flags) {
  xa->xa_flags = flags;
  xa->xa_head = nullptr;
}
inline void xa_init(xarray* xa) { xa_init_flags(xa, 0); }
inline bool xa_empty(const xarray* xa) { return xa->xa_head == nullptr; }
inline bool xa_marked(const xarray* xa, xa_mark_t mark) { return xa->xa_flags & XA_FLAGS_MARK(mark); }

inline void xa_lock(xarray* xa) { spin_lock(&xa->xa_lock); }
inline void xa_unlock(xarray* xa) { spin_unlock(&xa->xa_lock); }

struct xa_limit {
  u32 min;
  u32 max;
};
inline constexpr xa_limit xa_limit_32b = {0, 0xffffffffu};
inline constexpr xa_limit xa_limit_31b = {0, 0x7fffffffu};
#define XA_LIMIT(lo, hi) ::orv::xa_limit { (lo), (hi) }

// Lookups take no lock.
void* xa_load(xarray* xa, unsigned long index);
bool xa_get_mark(xarray* xa, unsigned long index, xa_mark_t mark);
// The first entry at or after *index up to max that is present (XA_PRESENT)
// or carries the mark; its index goes to *index.  NULL when none.
void* xa_find(xarray* xa, unsigned long* index, unsigned long max, xa_mark_t filter);
// The same strictly after *index.
void* xa_find_after(xarray* xa, unsigned long* index, unsigned long max, xa_mark_t filter);
unsigned int xa_extract(xarray* xa, void** dst, unsigned long start, unsigned long max, unsigned int n,
                        xa_mark_t filter);

// Changes.  The _locked forms expect the caller to hold the array's lock;
// with sleeping flags they may drop and retake it to allocate.  Results are
// the previous entry or an error entry (xa_is_err).
void* xa_store(xarray* xa, unsigned long index, void* entry, gfp_t gfp);
void* xa_store_locked(xarray* xa, unsigned long index, void* entry, gfp_t gfp);
void* xa_erase(xarray* xa, unsigned long index);
void* xa_erase_locked(xarray* xa, unsigned long index);
void* xa_cmpxchg(xarray* xa, unsigned long index, void* old, void* entry, gfp_t gfp);
void* xa_cmpxchg_locked(xarray* xa, unsigned long index, void* old, void* entry, gfp_t gfp);
// 0, -16 when the index is used, -22, -12.
int xa_insert(xarray* xa, unsigned long index, void* entry, gfp_t gfp);
int xa_insert_locked(xarray* xa, unsigned long index, void* entry, gfp_t gfp);
// The lowest free index of limit into *id: 0, -16 when none is free, -22, -12.
int xa_alloc(xarray* xa, u32* id, void* entry, xa_limit limit, gfp_t gfp);
int xa_alloc_locked(xarray* xa, u32* id, void* entry, xa_limit limit, gfp_t gfp);
// 1 when the allocation wrapped, 0 when not, or the error.
int xa_alloc_cyclic(xarray* xa, u32* id, void* entry, xa_limit limit, u32* next, gfp_t gfp);
int xa_alloc_cyclic_locked(xarray* xa, u32* id, void* entry, xa_limit limit, u32* next, gfp_t gfp);
void xa_set_mark(xarray* xa, unsigned long index, xa_mark_t mark);
void xa_clear_mark(xarray* xa, unsigned long index, xa_mark_t mark);
void xa_set_mark_locked(xarray* xa, unsigned long index, xa_mark_t mark);
void xa_clear_mark_locked(xarray* xa, unsigned long index, xa_mark_t mark);
// Frees every node; the entries are not freed.
void xa_destroy(xarray* xa);

// Called with each node a removal is about to change.
using xa_update_node_t = void (*)(xa_node* node);
// Removes every entry in the index range the node covers, with the array's
// lock held; update (may be NULL) sees each leaf before one of its entries
// goes.  Emptied nodes are freed and the array shrinks as after erasing.
void xa_delete_node(xa_node* node, xa_update_node_t update);

#define xa_for_each_marked(xa, index, entry, filter)                                  \
  for ((index) = 0, (entry) = ::orv::xa_find((xa), &(index), 0xffffffffUL, (filter)); \
       (entry); (entry) = ::orv::xa_find_after((xa), &(index), 0xffffffffUL, (filter)))
#define xa_for_each(xa, index, entry) xa_for_each_marked(xa, index, entry, ::orv::XA_PRESENT)

}  // namespace orv
