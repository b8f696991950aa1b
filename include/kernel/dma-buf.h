// Buffer sharing.  A shared buffer lives in a file, and this system has no
// file descriptors and no pseudo file system: every export fails with -38,
// descriptor lookups with -9 and descriptor creation with -24.
#pragma once

#include "include/kernel/dma-buf-map.h"
#include "include/kernel/dma-direction.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/poll.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/vm_area.h"
#include "include/kernel/wait.h"

namespace orv {

struct dma_buf;
struct dma_buf_attachment;
struct sg_table;
struct device;
struct file;


struct dma_buf_ops {
  bool cache_sgt_mapping;
  int (*attach)(dma_buf* dmabuf, dma_buf_attachment* attach);   // may sleep
  void (*detach)(dma_buf* dmabuf, dma_buf_attachment* attach);  // may sleep
  int (*pin)(dma_buf_attachment* attach);                       // reservation lock held
  void (*unpin)(dma_buf_attachment* attach);                    // reservation lock held
  sg_table* (*map_dma_buf)(dma_buf_attachment* attach, int dir);  // required
  void (*unmap_dma_buf)(dma_buf_attachment* attach, sg_table* sgt, int dir);  // required
  void (*release)(dma_buf* dmabuf);                                        // required
  int (*begin_cpu_access)(dma_buf* dmabuf, int dir);
  int (*end_cpu_access)(dma_buf* dmabuf, int dir);
  int (*mmap)(dma_buf* dmabuf, void* vma);
  int (*vmap)(dma_buf* dmabuf, dma_buf_map* map);  // buffer lock held
  void (*vunmap)(dma_buf* dmabuf, dma_buf_map* map);
};

struct dma_buf_export_info {
  const char* exp_name;
  void* owner;
  const dma_buf_ops* ops;
  size_t size;
  int flags;
  dma_resv* resv;
  void* priv;
};

// What an importer tells the exporter: whether it can reach the buffer over
// the bus directly, and how it wants to hear that the buffer moved.  An
// attachment with these operations is dynamic.
struct dma_buf_attach_ops {
  bool allow_peer2peer;
  void (*move_notify)(dma_buf_attachment* attach);  // reservation lock held; required
};

// One poll callback: hung on a fence of the buffer while a poller waits for
// it to become readable (`active` 1) or writable (`active` 4).
struct dma_buf_poll_cb_t {
  dma_fence_cb cb;
  wait_queue_head* poll;
  u32 active;  // guarded by poll->lock
};

struct dma_buf {
  size_t size;
  file* file_;
  list_head attachments;
  const dma_buf_ops* ops;
  mutex lock;
  unsigned vmapping_counter;
  dma_buf_map vmap_ptr;
  const char* exp_name;
  char* name;
  spinlock_t name_lock;
  void* owner;
  list_head list_node;
  void* priv;
  dma_resv* resv;
  wait_queue_head poll;
  dma_buf_poll_cb_t cb_in, cb_out;
};

// Directions are the DMA transfer directions (include/kernel/dma-direction.h).

// One device's attachment to a buffer.
struct dma_buf_attachment {
  dma_buf* dmabuf;
  device* dev;
  list_head node;  // in the buffer's attachments
  sg_table* sgt;   // the cached mapping, when the exporter asks for one
  int dir;
  bool peer2peer;
  const dma_buf_attach_ops* importer_ops;
  void* importer_priv;
  void* priv;
};

int dma_buf_init();
dma_buf* dma_buf_export(const dma_buf_export_info* info);
int dma_buf_fd(dma_buf* dmabuf, int flags);
dma_buf* dma_buf_get(int fd);
// A buffer's references are its file's: get_dma_buf takes one, dma_buf_put
// drops one (both warn for a buffer without a file).
dma_buf* get_dma_buf(dma_buf* dmabuf);
void dma_buf_put(dma_buf* dmabuf);
// Attachments.  A buffer with `pin` is dynamic (it may move while
// unpinned); when exactly one of buffer and attachment is dynamic the
// attachment is mapped both ways at once and the mapping cached.
dma_buf_attachment* dma_buf_dynamic_attach(dma_buf* dmabuf, device* dev, const dma_buf_attach_ops* importer_ops,
                                           void* importer_priv);
dma_buf_attachment* dma_buf_attach(dma_buf* dmabuf, device* dev);
void dma_buf_detach(dma_buf* dmabuf, dma_buf_attachment* attach);
int dma_buf_pin(dma_buf_attachment* attach);
void dma_buf_unpin(dma_buf_attachment* attach);
sg_table* dma_buf_map_attachment(dma_buf_attachment* attach, int dir);
void dma_buf_unmap_attachment(dma_buf_attachment* attach, sg_table* sgt, int dir);
void dma_buf_move_notify(dma_buf* dmabuf);
int dma_buf_mmap(dma_buf* dmabuf, vm_area_struct* vma, unsigned long pgoff);
// Kernel mappings are counted: the exporter maps on the first and unmaps on
// the last.
int dma_buf_vmap(dma_buf* dmabuf, dma_buf_map* map);
void dma_buf_vunmap(dma_buf* dmabuf, dma_buf_map* map);
// The buffer file's poll entry: the ready events among EPOLLIN/EPOLLOUT.
u32 dma_buf_poll(dma_buf* dmabuf, poll_table* poll);
// What the last file reference runs: a buffer still mapped or polled is a
// fatal fault.
void dma_buf_release(dma_buf* dmabuf);
int dma_buf_begin_cpu_access(dma_buf* dmabuf, int dir);
int dma_buf_end_cpu_access(dma_buf* dmabuf, int dir);
// The buffer's file requests; `arg` is the calling program's address.
long dma_buf_ioctl(dma_buf* dmabuf, unsigned int cmd, user_ptr<const void> arg);

}  // namespace orv
