// Sync files: one fence carried as a file.  There are no anonymous files or
// descriptors in this system, so creation and lookup always fail; merging is
// built on sync_file_merge_fences, which works on fences alone.
#pragma once

#include "include/kernel/dma-fence.h"
#include "include/kernel/wait.h"

namespace orv {

struct file;

struct sync_file {
  file* file_;
  char user_name[32];
  wait_queue_head wq;
  u32 flags;  // bit 0: the poll callback is armed
  dma_fence* fence;
  dma_fence_cb cb;
};

sync_file* sync_file_alloc();
sync_file* sync_file_create(dma_fence* fence);
sync_file* sync_file_fdget(int fd);
dma_fence* sync_file_get_fence(int fd);
char* sync_file_get_name(sync_file* sync_file, char* buf, int len);
// The merged fence of two fences: the members of each side (an array's
// members, else the fence itself) walked together by context, the later of
// two fences of one context, signalled ones left out; one fence itself,
// several wrapped in a new array (seqno 1).  A new reference, or none.
dma_fence* sync_file_merge_fences(dma_fence* a, dma_fence* b);
long sync_file_ioctl(sync_file* sync_file, unsigned int cmd, uintptr_t arg);

}  // namespace orv
