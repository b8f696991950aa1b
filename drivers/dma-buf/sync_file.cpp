// Sync files.  Without anonymous files and descriptors no sync file can be
// created or found; the merge of fences, poll, release and the file-info
// request work on the record beneath the file.
#include "include/kernel/sync_file.h"

#include "include/kernel/dma-fence-array.h"
#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

constexpr unsigned kCloseOnExec = 0x80000;

dma_fence** get_fences(dma_fence** fence, u32* num) {
  if (dma_fence_array* array = to_dma_fence_array(*fence)) {
    *num = array->num_fences;
    return array->fences;
  }
  *num = 1;
  return fence;
}

void add_fence(dma_fence** fences, u32* i, dma_fence* fence) {
  fences[*i] = fence;
  if (!dma_fence_is_signaled(fence)) {
    dma_fence_get(fence);
    (*i)++;
  }
}

// Sets a bit of the record's flags with interrupts masked: two pollers arm
// one callback.
bool test_and_set_bit_masked(u32 bit, u32* flags) {
  irq_masked masked;
  const bool old = (*flags >> bit) & 1u;
  *flags |= 1u << bit;
  return old;
}

void fence_check_cb_func(dma_fence*, dma_fence_cb* cb) {
  wake_up_all(&container_of(cb, sync_file, cb)->wq);
}

// The file's entries, as the anonymous file would carry them.
struct sync_file_operations {
  u32 (*poll)(sync_file* sync_file, poll_table* wait);
  long (*unlocked_ioctl)(sync_file* sync_file, unsigned int cmd, user_ptr<void> arg);
  int (*release)(sync_file* sync_file);
};
constexpr sync_file_operations sync_file_fops = {
    .poll = sync_file_poll,
    .unlocked_ioctl = sync_file_ioctl,
    .release = sync_file_release,
};

long sync_file_ioctl_merge(sync_file* s, user_ptr<void> arg) {
  const int fd = get_unused_fd_flags(kCloseOnExec);
  if (fd < 0) return fd;  // always here: no descriptors
  sync_merge_data data;
  long err;
  if (copy_from_user(&data, arg, sizeof(data))) {
    err = -14;
  } else if (data.flags || data.pad) {
    err = -22;
  } else if (sync_file_fdget(data.fd2) == nullptr) {
    err = -2;  // no descriptor names a file, so the request ends here
  } else {
    err = -12;
  }
  (void)s;
  put_unused_fd(static_cast<unsigned>(fd));
  return err;
}

long sync_file_ioctl_fence_info(sync_file* s, user_ptr<void> arg) {
  sync_file_info info;
  if (copy_from_user(&info, arg, sizeof(info))) return -14;
  if (info.flags || info.pad) return -22;
  u32 num_fences;
  dma_fence** fences = get_fences(&s->fence, &num_fences);
  sync_fence_info* records = nullptr;
  if (info.num_fences == 0) {
    // The count only: the program's array is not touched.
    info.status = dma_fence_get_status(s->fence);
  } else {
    if (info.num_fences < num_fences) return -22;
    const size_t size = static_cast<size_t>(num_fences) * sizeof(sync_fence_info);
    if (WARN_ONCE(size >= 0x80000000u, "sync_file: fence info of %zu bytes\n", size)) return -14;
    records = static_cast<sync_fence_info*>(kzalloc(size, GFP_KERNEL));
    if (!records) return -12;
    info.status = 1;
    for (u32 i = 0; i < num_fences; ++i) {
      dma_fence* f = fences[i];
      sync_fence_info* r = &records[i];
      strlcpy(r->obj_name, f->ops->get_timeline_name(f), sizeof(r->obj_name));
      strlcpy(r->driver_name, f->ops->get_driver_name(f), sizeof(r->driver_name));
      r->status = dma_fence_get_status(f);
      r->flags = 0;
      // The time stamp is written inside the signaller's masked section,
      // so once the fence reads signalled its time-stamp bit is set too.
      r->timestamp_ns = dma_fence_is_signaled(f) && dma_fence_test_flag(f, DMA_FENCE_FLAG_TIMESTAMP_BIT)
                            ? static_cast<u64>(f->timestamp)
                            : 0;
      if (info.status == 1 && r->status <= 0) info.status = r->status;
    }
    if (copy_to_user(u64_to_user_ptr(info.sync_fence_info), records, size)) {
      kfree(records);
      return -14;
    }
  }
  sync_file_get_name(s, info.name, sizeof(info.name));
  info.num_fences = num_fences;
  const long ret = copy_to_user(arg, &info, sizeof(info)) ? -14 : 0;
  kfree(records);
  return ret;
}

}  // namespace

sync_file* sync_file_alloc() {
  auto* s = static_cast<sync_file*>(kzalloc(sizeof(sync_file), GFP_KERNEL));
  if (!s) return nullptr;
  file* f = anon_inode_getfile("sync_file", &sync_file_fops, s, 0);
  if (IS_ERR_OR_NULL(f)) {  // always here: no anonymous files
    kfree(s);
    return nullptr;
  }
  s->file_ = f;
  init_waitqueue_head(&s->wq, "&sync_file->wq");
  INIT_LIST_HEAD(&s->cb.node);
  return s;
}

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
  if (static_cast<u64>(a_num) + b_num > 0x7fffffffu) return nullptr;
  const u32 num = a_num + b_num;
  auto* fences = static_cast<dma_fence**>(kcalloc(num, sizeof(dma_fence*), GFP_KERNEL));
  if (!fences) return nullptr;
  u32 i = 0, i_a = 0, i_b = 0;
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
  if (i == 0) fences[i++] = dma_fence_get(a_fences[0]);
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
  if (!array) {
    while (i--) dma_fence_put(fences[i]);
    kfree(fences);
    return nullptr;
  }
  return &array->base;
}

sync_file* sync_file_merge(const char* name, sync_file* a, sync_file* b) {
  sync_file* s = sync_file_alloc();
  if (!s) return nullptr;  // always here
  s->fence = sync_file_merge_fences(a->fence, b->fence);
  if (!s->fence) {
    kfree(s);
    return nullptr;
  }
  strlcpy(s->user_name, name, sizeof(s->user_name));
  return s;
}

u32 sync_file_poll(sync_file* s, poll_table* wait) {
  poll_wait(s->file_, &s->wq, wait);
  if (list_empty(&s->cb.node) && !test_and_set_bit_masked(POLL_ENABLED, &s->flags)) {
    if (dma_fence_add_callback(s->fence, &s->cb, fence_check_cb_func) < 0) wake_up_all(&s->wq);
  }
  return dma_fence_is_signaled(s->fence) ? EPOLLIN : 0;
}

int sync_file_release(sync_file* s) {
  if (s->flags & (1u << POLL_ENABLED)) dma_fence_remove_callback(s->fence, &s->cb);
  dma_fence_put(s->fence);
  kfree(s);
  return 0;
}

long sync_file_ioctl(sync_file* s, unsigned int cmd, user_ptr<void> arg) {
  switch (cmd) {
    case SYNC_IOC_MERGE:
      return sync_file_ioctl_merge(s, arg);
    case SYNC_IOC_FILE_INFO:
      return sync_file_ioctl_fence_info(s, arg);
    default:
      return -25;
  }
}

}  // namespace orv
