// Fence chains: each link waits for one fence and refers to the previous
// link of its timeline; walks cut signalled links out as they go.
#include "include/kernel/dma-fence-array.h"

#include "include/kernel/printk.h"

namespace orv {

namespace {

// Links fences into a timeline in which a link signals once its own fence and those of the links
// before it have signalled. Enabling a link hangs its single callback on the first unsignalled
// fence found walking back; when that fires, interrupt work searches again and signals the link if
// nothing is left. Walking also shortens the list by replacing signalled predecessors, so prev can
// change at any time and is read through chain_get_prev().
const char* chain_driver_name(dma_fence*) { return "dma_fence_chain"; }
const char* chain_timeline_name(dma_fence*) { return "unbound"; }

// A stable reference to the link's previous element, or none.
dma_fence* chain_get_prev(dma_fence_chain* chain) {
  rcu_read_lock();
  dma_fence* prev = dma_fence_get_rcu_safe(&chain->prev);
  rcu_read_unlock();
  return prev;
}

// The fence an element of a chain stands for.
dma_fence* chain_contained(dma_fence* element) {
  dma_fence_chain* link = to_dma_fence_chain(element);
  return link ? link->fence : element;
}

bool chain_enable_signaling(dma_fence* fence);

// Searches again from the head, which takes a fresh reference if another fence must be waited for.
// The put drops the reference of the round that has just fired.
void dma_fence_chain_irq_work(irq_work* work) {
  dma_fence_chain* chain = container_of(work, dma_fence_chain, work);
  if (!chain_enable_signaling(&chain->base)) dma_fence_signal(&chain->base);
  dma_fence_put(&chain->base);
}

void dma_fence_chain_cb(dma_fence* f, dma_fence_cb* cb) {
  dma_fence_chain* chain = container_of(cb, dma_fence_chain, cb);
  init_irq_work(&chain->work, dma_fence_chain_irq_work);
  irq_work_queue(&chain->work);
  dma_fence_put(f);
}

bool chain_enable_signaling(dma_fence* fence) {
  dma_fence_chain* head = to_dma_fence_chain(fence);
  dma_fence_get(&head->base);
  dma_fence* iter;
  dma_fence_chain_for_each(iter, &head->base) {
    // On success two references outlive this call: the one on f, put by dma_fence_chain_cb(), and
    // the one on head, put by the interrupt work. The walk's own reference on iter is dropped here
    // because the loop is left early.
    dma_fence* f = dma_fence_get(chain_contained(iter));
    if (!dma_fence_add_callback(f, &head->cb, dma_fence_chain_cb)) {
      dma_fence_put(iter);
      return true;
    }
    dma_fence_put(f);
  }
  dma_fence_put(&head->base);
  return false;
}

bool chain_signaled(dma_fence* fence) {
  dma_fence* iter;
  dma_fence_chain_for_each(iter, fence) {
    if (!dma_fence_is_signaled(chain_contained(iter))) {
      dma_fence_put(iter);
      return false;
    }
  }
  return true;
}

void chain_release(dma_fence* fence) {
  dma_fence_chain* chain = container_of(fence, dma_fence_chain, base);
  // Unlink predecessors only this link holds, without recursion.
  dma_fence* prev = chain->prev;
  for (;;) {
    dma_fence_chain* prev_chain = to_dma_fence_chain(prev);
    // A count above 1 means someone else still uses the predecessor, so it keeps its own tail and
    // the unlinking stops.
    if (!prev_chain || kref_read(&prev->refcount) > 1) break;
    chain->prev = prev_chain->prev;
    // With its prev cleared, the put below releases this one link and does not descend into the
    // next, so a long chain cannot exhaust the stack.
    prev_chain->prev = nullptr;
    dma_fence_put(prev);
    prev = chain->prev;
  }
  dma_fence_put(prev);
  dma_fence_put(chain->fence);
  dma_fence_free(fence);
}

}  // namespace

const dma_fence_ops dma_fence_chain_ops = {
    .use_64bit_seqno = true,
    .get_driver_name = chain_driver_name,
    .get_timeline_name = chain_timeline_name,
    .enable_signaling = chain_enable_signaling,
    .signaled = chain_signaled,
    .release = chain_release,
};

// Consumes the caller's reference on fence and returns the predecessor with a new one, or null at
// the end of the chain.
dma_fence* dma_fence_chain_walk(dma_fence* fence) {
  dma_fence_chain* chain = to_dma_fence_chain(fence);
  if (!chain) {
    dma_fence_put(fence);
    return nullptr;
  }
  dma_fence* prev;
  while ((prev = chain_get_prev(chain)) != nullptr) {
    dma_fence_chain* prev_chain = to_dma_fence_chain(prev);
    if (!dma_fence_is_signaled(prev_chain ? prev_chain->fence : prev)) break;
    dma_fence* replacement = prev_chain ? chain_get_prev(prev_chain) : nullptr;
    bool swapped;
    {
      irq_masked masked;
      // Another walker may have replaced prev meanwhile. If the swap happens, the slot takes over
      // the replacement's reference and its old one on prev is dropped; if not, the unused
      // replacement is put. The second put below ends this walk's own hold on prev.
      swapped = chain->prev == prev;
      if (swapped) chain->prev = replacement;
    }
    dma_fence_put(swapped ? prev : replacement);
    dma_fence_put(prev);
  }
  dma_fence_put(fence);
  return prev;
}

int dma_fence_chain_find_seqno(dma_fence** pfence, u64 seqno) {
  if (!seqno) return 0;
  dma_fence_chain* chain = to_dma_fence_chain(*pfence);
  if (!chain || chain->base.seqno < seqno) return -22;
  dma_fence_chain_for_each(*pfence, &chain->base) {
    dma_fence_chain* link = to_dma_fence_chain(*pfence);
    // Stops at the link that covers seqno. With unsignalled links 10, 20 and 30, a search for 15
    // passes 30 (prev_seqno 20) and stops at 20 (prev_seqno 10).
    if (!link || link->base.context != chain->base.context || link->prev_seqno < seqno) break;
  }
  dma_fence_put(&chain->base);
  return 0;
}

// The link takes over the caller's references on prev and fence; chain_release() puts them.
void dma_fence_chain_init(dma_fence_chain* chain, dma_fence* prev, dma_fence* fence, u64 seqno) {
  dma_fence_chain* prev_chain = to_dma_fence_chain(prev);
  spin_lock_init(&chain->lock);
  chain->prev = prev;
  chain->fence = fence;
  chain->prev_seqno = 0;
  u64 context;
  if (prev_chain && __dma_fence_is_later(seqno, prev->seqno, prev->ops)) {
    chain->prev_seqno = prev->seqno;
    context = prev->context;
  } else {
    context = dma_fence_context_alloc(1);
    // A number that does not advance starts a new context but never falls below its predecessor:
    // prev at 10 and seqno 7 give a link numbered 10, with prev_seqno left at 0.
    if (prev_chain && prev->seqno > seqno) seqno = prev->seqno;
  }
  dma_fence_init(&chain->base, &dma_fence_chain_ops, &chain->lock, context, seqno);
}

}  // namespace orv
