// ID allocators.  The IDR maps ids to pointers and hands out the lowest free
// id of a range; the IDA hands out bare ids.  Callers of the IDR hold their
// own lock around changes; the IDA masks interrupts itself.
#pragma once

#include "include/kernel/radix-tree.h"

namespace orv {

inline constexpr gfp_t IDR_RT_MARKER = ROOT_IS_IDR | XA_FLAGS_MARK(0);  // 0x2000004

struct idr {
  radix_tree_root idr_rt;
  unsigned int idr_base;  // ids below it are never handed out
  unsigned int idr_next;  // the cyclic allocation's next id
};

#define IDR_INIT_BASE(base) ::orv::idr { RADIX_TREE_INIT(::orv::IDR_RT_MARKER), (base), 0 }
#define IDR_INIT IDR_INIT_BASE(0)
#define DEFINE_IDR(name) ::orv::idr name = IDR_INIT

inline void idr_init_base(idr* idr, unsigned int base) {
  INIT_RADIX_TREE(&idr->idr_rt, IDR_RT_MARKER);
  idr->idr_base = base;
  idr->idr_next = 0;
}
inline void idr_init(idr* idr) { idr_init_base(idr, 0); }

// The lowest free id in start .. end - 1 (end <= 0: up to INT_MAX): the id,
// -28 when the range is full, -12 without memory, -22 for a negative start.
int idr_alloc(idr* idr, void* ptr, int start, int end, gfp_t gfp);
// The lowest free id at or above *nextid and at most max into *nextid: 0, -28, -12.
int idr_alloc_u32(idr* idr, void* ptr, u32* nextid, unsigned long max, gfp_t gfp);
int idr_alloc_cyclic(idr* idr, void* ptr, int start, int end, gfp_t gfp);
// The free-id search of every IDR allocation: the slot of the lowest free
// tree index at or above *index and at most max, with the path to it
// created (nodes from gfp); *index and *node (the leaf) are set.  The caller
// stores into the slot.  ERR_PTR(-28) when none is free, ERR_PTR(-12)
// without memory.
void** idr_get_free(radix_tree_root* root, u32* index, u32 max, gfp_t gfp, radix_tree_node** node);
void* idr_find(const idr* idr, unsigned long id);
void* idr_remove(idr* idr, unsigned long id);
// The old pointer; ERR_PTR(-2) when the id is not allocated.
void* idr_replace(idr* idr, void* ptr, unsigned long id);
int idr_for_each(const idr* idr, int (*fn)(int id, void* p, void* data), void* data);
// The first allocated id at or after *nextid (ids allocated with a NULL
// pointer are passed over) with its pointer; NULL when none.
void* idr_get_next(const idr* idr, int* nextid);
bool idr_is_empty(const idr* idr);
inline void idr_preload(gfp_t gfp) { (void)radix_tree_maybe_preload(gfp); }
inline void idr_preload_end() {}
void idr_destroy(idr* idr);

#define idr_for_each_entry(idr, entry, id) \
  for ((id) = 0; ((entry) = static_cast<decltype(entry)>(::orv::idr_get_next((idr), &(id)))) != nullptr; ++(id))

// --- IDA ---

inline constexpr unsigned IDA_CHUNK_SIZE = 128;  // bytes of a bitmap chunk
inline constexpr unsigned IDA_BITMAP_BITS = IDA_CHUNK_SIZE * 8;  // 1024 ids a chunk
inline constexpr unsigned IDA_VALUE_BITS = 31;  // ids a value chunk holds
inline constexpr gfp_t IDA_INIT_FLAGS = XA_FLAGS_LOCK_IRQ | XA_FLAGS_ALLOC;  // 0x2000005

struct ida_bitmap {
  unsigned long bitmap[IDA_BITMAP_BITS / BITS_PER_LONG];
};

struct ida {
  xarray xa;
};

#define IDA_INIT ::orv::ida { XARRAY_INIT(::orv::IDA_INIT_FLAGS) }
#define DEFINE_IDA(name) ::orv::ida name = IDA_INIT
inline void ida_init(ida* ida) { xa_init_flags(&ida->xa, IDA_INIT_FLAGS); }

// The lowest free id in min .. max (max above INT_MAX means INT_MAX): the
// id, -28 when min is above INT_MAX or the range is full, -12.
int ida_alloc_range(ida* ida, unsigned int min, unsigned int max, gfp_t gfp);
inline int ida_alloc(ida* ida, gfp_t gfp) { return ida_alloc_range(ida, 0, ~0u, gfp); }
inline int ida_alloc_min(ida* ida, unsigned int min, gfp_t gfp) { return ida_alloc_range(ida, min, ~0u, gfp); }
inline int ida_alloc_max(ida* ida, unsigned int max, gfp_t gfp) { return ida_alloc_range(ida, 0, max, gfp); }
// Releases id (an id above INT_MAX is ignored); warns for an id that is not allocated.
void ida_free(ida* ida, unsigned int id);
void ida_destroy(ida* ida);
inline bool ida_is_empty(const ida* ida) { return xa_empty(&ida->xa); }

}  // namespace orv
