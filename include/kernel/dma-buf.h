// Buffer sharing.  A shared buffer lives in a file, and this system has no
// file descriptors and no pseudo file system: every export fails with -38,
// descriptor lookups with -9 and descriptor creation with -24.
#pragma once

#include "include/kernel/dma-buf-map.h"
#include "include/kernel/dma-direction.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/uaccess.h"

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
};

// Directions are the DMA transfer directions (include/kernel/dma-direction.h).

// One device's attachment to a buffer.
struct dma_buf_attachment {
  dma_buf* dmabuf;
  device* dev;
  list_head node;  // in the buffer's attachments
  sg_table* sgt;   // the cached mapping, when the exporter asks for one
  int dir;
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
int dma_buf_begin_cpu_access(dma_buf* dmabuf, int dir);
int dma_buf_end_cpu_access(dma_buf* dmabuf, int dir);
// The buffer's file requests; `arg` is the calling program's address.
long dma_buf_ioctl(dma_buf* dmabuf, unsigned int cmd, user_ptr<const void> arg);

}  // namespace orv
