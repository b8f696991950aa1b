// Seqno fences: every operation forwards to the wrapped kind's table.
#include "include/kernel/dma-seqno-fence.h"

#include "include/kernel/dma-buf.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Presents a fence of one kind while another kind does the work: the generic fence code calls
// seqno_fence_ops, and its callbacks recover the enclosing seqno_fence from the embedded base to
// reach the wrapped table. The wrapped callbacks receive the outer fence pointer, not a separate
// fence. Init takes a reference on the sync buffer, if there is one, and release drops it.
const dma_fence_ops* wrapped(dma_fence* fence) { return container_of(fence, seqno_fence, base)->ops; }

const char* seqno_get_driver_name(dma_fence* fence) { return wrapped(fence)->get_driver_name(fence); }
const char* seqno_get_timeline_name(dma_fence* fence) { return wrapped(fence)->get_timeline_name(fence); }

// An empty slot of the wrapped table means what it means for any fence
// kind: nothing to switch on, no polled test, the default wait.
bool seqno_enable_signaling(dma_fence* fence) {
  const dma_fence_ops* ops = wrapped(fence);
  return ops->enable_signaling ? ops->enable_signaling(fence) : true;
}

bool seqno_signaled(dma_fence* fence) {
  const dma_fence_ops* ops = wrapped(fence);
  return ops->signaled && ops->signaled(fence);
}

long seqno_wait(dma_fence* fence, bool intr, long timeout) {
  const dma_fence_ops* ops = wrapped(fence);
  return ops->wait ? ops->wait(fence, intr, timeout) : dma_fence_default_wait(fence, intr, timeout);
}

void seqno_release(dma_fence* fence) {
  seqno_fence* f = container_of(fence, seqno_fence, base);
  // The buffer reference goes first, because the calls below may free the memory that holds
  // sync_buf.
  if (f->sync_buf) dma_buf_put(f->sync_buf);
  if (f->ops->release)
    f->ops->release(fence);
  else
    dma_fence_free(fence);
}

}  // namespace

const dma_fence_ops seqno_fence_ops = {
    .use_64bit_seqno = false,
    .get_driver_name = seqno_get_driver_name,
    .get_timeline_name = seqno_get_timeline_name,
    .enable_signaling = seqno_enable_signaling,
    .signaled = seqno_signaled,
    .wait = seqno_wait,
    .release = seqno_release,
};

void seqno_fence_init(seqno_fence* fence, spinlock_t* lock, dma_buf* sync_buf, u64 context, u32 seqno_ofs,
                      u64 seqno, u32 condition, const dma_fence_ops* ops) {
  // The two name callbacks are forwarded without a null test, so they must exist; the other slots
  // may be empty.
  BUG_ON(!ops || !ops->get_driver_name || !ops->get_timeline_name);
  fence->ops = ops;
  fence->sync_buf = sync_buf ? get_dma_buf(sync_buf) : nullptr;
  fence->seqno_ofs = seqno_ofs;
  fence->condition = condition;
  // Comes last, since callbacks reached through the base read fence->ops.
  dma_fence_init(&fence->base, &seqno_fence_ops, lock, context, seqno);
}

}  // namespace orv
