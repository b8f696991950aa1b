// Fence arrays (signal when all or any member has) and fence chains (links
// of a timeline).  Both signal themselves from irq work, never inside a
// member's signalling.
#pragma once

#include "include/kernel/dma-fence.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct dma_fence_array;

struct dma_fence_array_cb {
  dma_fence_cb cb;
  dma_fence_array* array;
};

struct dma_fence_array {
  dma_fence base;
  spinlock_t lock;
  u32 num_fences;
  int num_pending;  // changed with interrupts masked
  dma_fence** fences;
  irq_work work;
  dma_fence_array_cb callbacks[];
};

extern const dma_fence_ops dma_fence_array_ops;

inline bool dma_fence_is_array(const dma_fence* fence) { return fence->ops == &dma_fence_array_ops; }
inline dma_fence_array* to_dma_fence_array(dma_fence* fence) {
  return fence && dma_fence_is_array(fence) ? container_of(fence, dma_fence_array, base) : nullptr;
}

// Takes over `fences` and its references on success; none without memory or
// when the record's size would overflow (the caller keeps the array then).
dma_fence_array* dma_fence_array_create(int num_fences, dma_fence** fences, u64 context, u64 seqno,
                                        bool signal_on_any);
bool dma_fence_match_context(dma_fence* fence, u64 context);

struct dma_fence_chain {
  dma_fence base;
  dma_fence* prev;  // read under RCU, replaced with interrupts masked
  u64 prev_seqno;
  dma_fence* fence;
  union {
    dma_fence_cb cb;
    irq_work work;
  };
  spinlock_t lock;
};

extern const dma_fence_ops dma_fence_chain_ops;

inline dma_fence_chain* to_dma_fence_chain(dma_fence* fence) {
  return fence && fence->ops == &dma_fence_chain_ops ? container_of(fence, dma_fence_chain, base) : nullptr;
}

void dma_fence_chain_init(dma_fence_chain* chain, dma_fence* prev, dma_fence* fence, u64 seqno);
dma_fence* dma_fence_chain_walk(dma_fence* fence);
int dma_fence_chain_find_seqno(dma_fence** pfence, u64 seqno);

#define dma_fence_chain_for_each(iter, head) \
  for (iter = ::orv::dma_fence_get(head); iter; iter = ::orv::dma_fence_chain_walk(iter))

}  // namespace orv
