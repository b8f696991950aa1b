// Seqno fences: a fence of another kind wrapped together with a shared
// buffer that holds its sequence value.  The wrapper's operations only
// forward to the wrapped table.  Nothing in this system creates one (no
// shared buffer can be exported), but the kind is complete.
#pragma once

#include "include/kernel/dma-fence.h"

namespace orv {

struct dma_buf;

struct seqno_fence {
  dma_fence base;
  const dma_fence_ops* ops;  // the wrapped kind
  dma_buf* sync_buf;         // holds a reference, or none
  u32 seqno_ofs;             // where the sequence value lies in sync_buf
  u32 condition;             // kept for the wrapped kind, not read here
};

extern const dma_fence_ops seqno_fence_ops;

inline seqno_fence* to_seqno_fence(dma_fence* fence) {
  return fence && fence->ops == &seqno_fence_ops ? container_of(fence, seqno_fence, base) : nullptr;
}

// Initialises the wrapper with one reference; takes a reference to sync_buf
// when one is given.  The wrapped table needs both name slots (as any fence
// kind does).
void seqno_fence_init(seqno_fence* fence, spinlock_t* lock, dma_buf* sync_buf, u64 context, u32 seqno_ofs,
                      u64 seqno, u32 condition, const dma_fence_ops* ops);

}  // namespace orv
