// Sync files: one fence carried as a file.  There are no anonymous files or
// descriptors in this system, so creation and lookup always fail; the layer
// below the file (merging fences, poll, release and the file-info request on
// a sync-file record) is complete.
#pragma once

#include "include/kernel/dma-fence.h"
#include "include/kernel/poll.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/wait.h"
#include "include/uapi/sync_file.h"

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

inline constexpr u32 POLL_ENABLED = 0;  // bit of sync_file::flags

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
// A new sync file over the merged fence of a and b, named `name`; none
// (always here: no sync file can be created).
sync_file* sync_file_merge(const char* name, sync_file* a, sync_file* b);

// The file's entries.  Poll arms one wake-up callback on the fence and
// answers EPOLLIN once it has signalled; release takes the callback back,
// drops the fence and frees the record; the requests read and write the
// program's records through the checked copies.
u32 sync_file_poll(sync_file* sync_file, poll_table* wait);
int sync_file_release(sync_file* sync_file);
long sync_file_ioctl(sync_file* sync_file, unsigned int cmd, user_ptr<void> arg);

}  // namespace orv
