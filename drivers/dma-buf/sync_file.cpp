// Sync files.  Without anonymous files and descriptors no sync file can be
// created or found; the merge of fences is kept whole beneath that.
#include "include/kernel/sync_file.h"

#include "include/kernel/dma-fence-array.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Merges two fences into one that stands for both, and answers the remaining sync file calls with
// null or an error code. The merge views each input as a list, a plain fence being a list of one,
// and joins the lists by context. For a plain fence the list is the caller's own pointer variable,
// so it must outlive the use of the result. The inputs keep their references; the merged fence
// holds its own.
dma_fence** get_fences(dma_fence** fence, u32* num) {
  if (dma_fence_array* array = to_dma_fence_array(*fence)) {
    *num = array->num_fences;
    return array->fences;
  }
  *num = 1;
  return fence;
}

// The slot is written first but counts only if the fence is still unsignaled; otherwise the next
// call overwrites it. So *i is both the fill level and the number of references held.
void add_fence(dma_fence** fences, u32* i, dma_fence* fence) {
  fences[*i] = fence;
  if (!dma_fence_is_signaled(fence)) {
    dma_fence_get(fence);
    (*i)++;
  }
}

}  // namespace

sync_file* sync_file_alloc() { return nullptr; }  // no anonymous file can be created

sync_file* sync_file_create(dma_fence* fence) {
  sync_file* s = sync_file_alloc();
  if (!s) return nullptr;
  s->fence = dma_fence_get(fence);
  return s;
}

sync_file* sync_file_fdget(int) { return nullptr; }  // no descriptor names a file
dma_fence* sync_file_get_fence(int fd) {
  sync_file* s = sync_file_fdget(fd);
  return s ? dma_fence_get(s->fence) : nullptr;
}

char* sync_file_get_name(sync_file* s, char* buf, int len) {
  if (s->user_name[0]) {
    strlcpy(buf, s->user_name, static_cast<size_t>(len));
  } else {
    dma_fence* f = s->fence;
    snprintf(buf, static_cast<size_t>(len), "%s-%s%llu-%lld", f->ops->get_driver_name(f),
             f->ops->get_timeline_name(f), static_cast<unsigned long long>(f->context),
             static_cast<long long>(f->seqno));
  }
  return buf;
}

dma_fence* sync_file_merge_fences(dma_fence* a, dma_fence* b) {
  u32 a_num, b_num;
  dma_fence** a_fences = get_fences(&a, &a_num);
  dma_fence** b_fences = get_fences(&b, &b_num);
  // Summed in 64 bits so that it cannot wrap, and limited to what the int count of the fence array
  // can hold.
  if (static_cast<u64>(a_num) + b_num > 0x7fffffffu) return nullptr;
  const u32 num = a_num + b_num;
  auto* fences = static_cast<dma_fence**>(kcalloc(num, sizeof(dma_fence*), GFP_KERNEL));
  if (!fences) return nullptr;
  u32 i = 0, i_a = 0, i_b = 0;
  // Both lists must ascend by context. Contexts 3, 7 merged with 3, 5 give 3, 5, 7 if none has
  // signaled, with the later fence of context 3 standing for both.
  while (i_a < a_num && i_b < b_num) {
    dma_fence* pt_a = a_fences[i_a];
    dma_fence* pt_b = b_fences[i_b];
    if (pt_a->context < pt_b->context) {
      add_fence(fences, &i, pt_a);
      i_a++;
    } else if (pt_a->context > pt_b->context) {
      add_fence(fences, &i, pt_b);
      i_b++;
    } else {
      add_fence(fences, &i, __dma_fence_is_later(pt_a->seqno, pt_b->seqno, pt_a->ops) ? pt_a : pt_b);
      i_a++;
      i_b++;
    }
  }
  for (; i_a < a_num; i_a++) add_fence(fences, &i, a_fences[i_a]);
  for (; i_b < b_num; i_b++) add_fence(fences, &i, b_fences[i_b]);
  // Everything has signaled: one finished fence is still returned, so that null keeps meaning
  // failure.
  if (i == 0) fences[i++] = dma_fence_get(a_fences[0]);
  // A single fence needs no array; its reference passes to the caller.
  if (i == 1) {
    dma_fence* one = fences[0];
    kfree(fences);
    return one;
  }
  if (i < num) {
    auto* shrunk = static_cast<dma_fence**>(krealloc(fences, i * sizeof(*fences), GFP_KERNEL));
    if (shrunk) fences = shrunk;  // a failed shrink keeps the larger block
  }
  dma_fence_array* array =
      dma_fence_array_create(static_cast<int>(i), fences, dma_fence_context_alloc(1), 1, false);
  // Only a failed creation leaves the table and its references to be released here.
  if (!array) {
    while (i--) dma_fence_put(fences[i]);
    kfree(fences);
    return nullptr;
  }
  return &array->base;
}

long sync_file_ioctl(sync_file*, unsigned int cmd, uintptr_t) {
  switch (cmd) {
    case 0xc0303e03u:  // merge: reserving the new descriptor fails first
      return -24;
    case 0xc0383e04u:  // file info: no sync file exists to describe
      return -9;
    default:
      return -25;
  }
}

}  // namespace orv
