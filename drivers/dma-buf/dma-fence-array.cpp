// Fence arrays: one fence over a set of fences, signalled when all (or any)
// of them have signalled, carrying the first member error.
#include "include/kernel/dma-fence-array.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Turns a set of fences into one by counting down over its members. Creation sets the count,
// enabling signalling hangs a callback on the members, and the callback that brings the count to 0
// queues interrupt work that signals the array. Members found already signalled at that point are
// counted off on the spot. The error stays at kPendingError until a member's error or, at
// completion, 0 replaces it.
constexpr int kPendingError = 1;  // the array's error while it is unsignalled

// The first non-zero error wins: if members fail with -5 and then -22, the second call no longer
// finds kPendingError and the array keeps -5.
void array_set_pending_error(dma_fence_array* array, int error) {
  irq_masked masked;
  if (error && array->base.error == kPendingError) array->base.error = error;
}

void array_clear_pending_error(dma_fence_array* array) {
  irq_masked masked;
  if (array->base.error == kPendingError) array->base.error = 0;
}

int array_dec_pending(dma_fence_array* array) {
  irq_masked masked;
  return --array->num_pending;
}

const char* array_driver_name(dma_fence*) { return "dma_fence_array"; }
const char* array_timeline_name(dma_fence*) { return "unbound"; }

// Member callbacks run under the member's lock, so the array is signalled from here instead. The
// reference dropped at the end is the one the last callback left in place.
void dma_fence_array_irq_work(irq_work* work) {
  dma_fence_array* array = container_of(work, dma_fence_array, work);
  array_clear_pending_error(array);
  dma_fence_signal(&array->base);
  dma_fence_put(&array->base);
}

void dma_fence_array_cb_func(dma_fence* f, dma_fence_cb* cb) {
  dma_fence_array* array = container_of(cb, dma_fence_array_cb, cb)->array;
  // Record the error before lowering the count: reaching 0 leads to kPendingError being cleared,
  // after which an error would be ignored.
  array_set_pending_error(array, f->error);
  if (array_dec_pending(array) == 0)
    irq_work_queue(&array->work);
  else
    dma_fence_put(&array->base);
}

bool array_enable_signaling(dma_fence* fence) {
  dma_fence_array* array = container_of(fence, dma_fence_array, base);
  for (u32 i = 0; i < array->num_fences; ++i) {
    dma_fence_array_cb* cb = &array->callbacks[i];
    cb->array = array;
    // This reference belongs to the callback. If the member has already signalled, no callback
    // will run, and it is dropped below.
    dma_fence_get(&array->base);
    if (dma_fence_add_callback(array->fences[i], &cb->cb, dma_fence_array_cb_func)) {
      array_set_pending_error(array, array->fences[i]->error);
      dma_fence_put(&array->base);
      if (array_dec_pending(array) == 0) {
        array_clear_pending_error(array);
        return false;
      }
    }
  }
  return true;
}

bool array_signaled(dma_fence* fence) {
  dma_fence_array* array = container_of(fence, dma_fence_array, base);
  // Load the count before testing the flag. In the other order, enabling could lower the count in
  // between and the loop below would subtract the same members twice.
  int num_pending = __atomic_load_n(&array->num_pending, __ATOMIC_ACQUIRE);
  if (dma_fence_test_flag(fence, DMA_FENCE_FLAG_ENABLE_SIGNAL_BIT)) {
    if (num_pending > 0) return false;
    array_clear_pending_error(array);
    return true;
  }
  for (u32 i = 0; i < array->num_fences; ++i) {
    // Counts down a local copy: with 3 members and a count of 3 all must have signalled, with a
    // count of 1 the first signalled one is enough.
    if (dma_fence_is_signaled(array->fences[i]) && --num_pending == 0) {
      array_clear_pending_error(array);
      return true;
    }
  }
  return false;
}

void array_release(dma_fence* fence) {
  dma_fence_array* array = container_of(fence, dma_fence_array, base);
  for (u32 i = 0; i < array->num_fences; ++i) dma_fence_put(array->fences[i]);
  kfree(array->fences);
  dma_fence_free(fence);
}

}  // namespace

const dma_fence_ops dma_fence_array_ops = {
    .use_64bit_seqno = false,
    .get_driver_name = array_driver_name,
    .get_timeline_name = array_timeline_name,
    .enable_signaling = array_enable_signaling,
    .signaled = array_signaled,
    .release = array_release,
};

dma_fence_array* dma_fence_array_create(int num_fences, dma_fence** fences, u64 context, u64 seqno,
                                        bool signal_on_any) {
  // The callback records follow the array in one block: refuse a count whose
  // block size would wrap instead of allocating a short block.
  if (num_fences < 0) return nullptr;
  size_t size;
  if (__builtin_mul_overflow(static_cast<size_t>(num_fences), sizeof(dma_fence_array_cb), &size) ||
      __builtin_add_overflow(size, sizeof(dma_fence_array), &size))
    return nullptr;
  auto* array = static_cast<dma_fence_array*>(kzalloc(size, GFP_KERNEL));
  if (!array) return nullptr;
  spin_lock_init(&array->lock);
  dma_fence_init(&array->base, &dma_fence_array_ops, &array->lock, context, seqno);
  init_irq_work(&array->work, dma_fence_array_irq_work);
  array->num_fences = static_cast<u32>(num_fences);
  array->num_pending = signal_on_any ? 1 : num_fences;
  // The pointer array is kept, not copied, and array_release() frees it and puts the members. When
  // creation returns null the caller still owns both.
  array->fences = fences;
  // Must follow dma_fence_init(), which sets the error to 0.
  array->base.error = kPendingError;
  return array;
}

bool dma_fence_match_context(dma_fence* fence, u64 context) {
  dma_fence_array* array = to_dma_fence_array(fence);
  if (!array) return fence->context == context;
  for (u32 i = 0; i < array->num_fences; ++i)
    if (array->fences[i]->context != context) return false;
  return true;
}

}  // namespace orv
