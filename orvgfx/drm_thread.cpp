// Per-thread DRM files: every DRM request of the "DISPLAY" service runs here,
// on the caller's thread.  Each address space gets one DRM file on its first
// request; the file goes when the thread that created it is gone or when the
// program releases it.  Buffers are mapped into the caller's address space
// page by page.
//
// Everything a program passes (its record, the mask buffer of the window
// mask, the sizes that say how much of them is used) is checked against the
// caller's user space before anything happens: a request whose record or
// buffer is not wholly readable (writable where the driver writes) answers
// -14 and changes nothing.  Handlers work on a kernel copy of the record,
// which goes back to the program only when the request writes it.
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_print.h"
#include "include/drm/gpu_scheduler.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/mm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/uaccess.h"
#include "orvgfx/desktop.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

int (*drm_thread_cpu_access_hook)(ttm_buffer_object* bo) = nullptr;
void (*drm_thread_dump_hook)(drm_device* dev) = nullptr;
void (*drm_thread_undo_hook)(drm_device* dev, u32 cmd, const void* in, const void* out, drm_file* file) = nullptr;

namespace {

DEFINE_MUTEX(g_client_mutex);
LIST_HEAD(g_clients);
// The window-layout stamp at the last mask computed for each OS slot.
constinit u32 g_mask_stamps[256] = {};

constexpr u32 kUserPageFlags = 0x207;  // present, writable, user, bit 9
constexpr u32 kMaxMapBytes = 0x40000000u;
// GPU driver records up to this size live on the stack.
constexpr u32 kStackRecord = 128;

// ---- clients ---------------------------------------------------------------

void client_put(drm_thread_client* client) {
  if (refcount_dec_and_test(&client->refcount)) drm_thread_client_free(client);
}

// Moves every client whose creating thread is gone to `reaped`.
void reap_locked(list_head* reaped) {
  drm_thread_client *c, *n;
  list_for_each_entry_safe(c, n, &g_clients, link) {
    if (os::sys_thread_exists(c->owner_pid) == 0) list_move_tail(&c->link, reaped);
  }
}

// A reaped client's owner has ended, and the caller releases its file on
// the owner's behalf: as the owner's exit would, so that waiting for the
// dead program's queued GPU work is bounded by the scheduler's time-out and
// what is left is killed (a job stuck on a stopped ring would otherwise
// hold this caller, another program, for ever).
void release_reaped(list_head* reaped) {
  drm_thread_client *c, *n;
  task_record* self = current_task();
  list_for_each_entry_safe(c, n, reaped, link) {
    list_del_init(&c->link);
    drm_print_debug(DRM_UT_CORE, "orv: drm client of thread %u released\n", c->owner_pid);
    const u32 flags = self ? self->process_flags : 0;
    if (self) self->process_flags |= DRM_SCHED_TASK_EXITING;
    client_put(c);
    if (self) self->process_flags = flags;
  }
}

drm_thread_client* find_locked(u32 address_space) {
  drm_thread_client* c;
  list_for_each_entry(c, &g_clients, link) {
    if (c->address_space == address_space) return c;
  }
  return nullptr;
}

// The caller's client with a reference for the request, or an error pointer.
drm_thread_client* client_lookup(drm_device* dev) {
  LIST_HEAD(reaped);
  const u32 cr3 = cpu::read_cr3();
  drm_thread_client* result = nullptr;
  mutex_lock(&g_client_mutex);
  reap_locked(&reaped);
  drm_thread_client* c = find_locked(cr3);
  if (c) {
    refcount_inc(&c->refcount);
    result = c;
  } else {
    c = static_cast<drm_thread_client*>(kzalloc(sizeof(*c), GFP_KERNEL));
    drm_file* file = c ? drm_file_alloc(dev->primary) : ERR_PTR<drm_file>(-ENOMEM);
    if (IS_ERR(file)) {
      drm_print_error("orv: drm_file_alloc: %ld\n", PTR_ERR(file));
      kfree(c);
      c = nullptr;
    }
    if (c) {
      c->file = file;
      file->authenticated = true;
      refcount_set(&c->refcount, 2);  // the list's and the request's
      c->address_space = cr3;
      c->owner_pid = GetPid();
      INIT_LIST_HEAD(&c->mappings);
      list_add(&c->link, &g_clients);
      result = c;
    }
  }
  mutex_unlock(&g_client_mutex);
  release_reaped(&reaped);
  return result ? result : ERR_PTR<drm_thread_client>(-ENOMEM);
}

// ---- user mappings --------------------------------------------------------

u32 caching_bits(ttm_caching caching) {
  switch (caching) {
    case ttm_write_combined: return 0x8;
    case ttm_uncached: return 0x18;
    default: return 0;
  }
}

// Enters the buffer's pages at user_address: 0 or a negative error number.
int map_pages(ttm_buffer_object* bo, u32 user_address, u32 pages) {
  ttm_resource* res = bo->resource;
  if (!res) return -EINVAL;
  if (res->bus.is_iomem) {
    const u32 flags = kUserPageFlags | caching_bits(res->bus.caching);
    for (u32 i = 0; i < pages; ++i) {
      const unsigned long frame = bo->bdev->funcs->io_mem_pfn ? bo->bdev->funcs->io_mem_pfn(bo, i)
                                                             : res->bus.offset / 4096 + i;
      MapPage(reinterpret_cast<void*>(uintptr_t{user_address} + i * 4096u), static_cast<u32>(frame) * 4096u, flags);
    }
    return 0;
  }
  if (!bo->ttm) return -EINVAL;
  ttm_operation_ctx ctx = {};
  int ret = ttm_tt_populate(bo->bdev, bo->ttm, &ctx);
  if (ret) return ret;
  if (pages > bo->ttm->num_pages) return -EINVAL;
  const u32 flags = kUserPageFlags | caching_bits(bo->ttm->caching);
  for (u32 i = 0; i < pages; ++i)
    MapPage(reinterpret_cast<void*>(uintptr_t{user_address} + i * 4096u),
            static_cast<u32>(page_to_phys(bo->ttm->pages[i])), flags);
  return 0;
}

// ---- the window mask -------------------------------------------------------

// Writes n bytes of value at the program's address (checked before).
int fill_user(uintptr_t at, u8 value, u32 n) {
  u8 chunk[256];
  memset(chunk, value, sizeof(chunk));
  while (n) {
    const u32 step = n < sizeof(chunk) ? n : static_cast<u32>(sizeof(chunk));
    if (copy_to_user(user_ptr<void>(at), chunk, step)) return -EFAULT;
    at += step;
    n -= step;
  }
  return 0;
}

int window_mask(drm_thread_client* client, drm_thread_mask_rec* rec) {
  os::display_record* display = GetDisplay();
  const u32 slot = (GetCurrSlot() >> 8) & 0xFF;
  if (!display || rec->mask == 0 || rec->stride < rec->width) return -EINVAL;
  if (rec->flags == 0 && g_mask_stamps[slot] == display->layout_stamp) return 0;

  if (drm_gem_object* obj = drm_gem_object_lookup(client->file, rec->handle)) {
    // Bounded: a fence that never signals must not hold the program for ever.
    const long left = dma_resv_wait_timeout(obj->resv, true, false, kDrmThreadFenceWaitTicks);
    drm_gem_object_put(obj);
    if (left == 0) return -ETIME;
    if (left < 0) return static_cast<int>(left);
  }

  os::os_rect win = {};
  GetWindowRect(&win);
  const u32 win_w = static_cast<u32>(win.right - win.left + 1);
  const u32 win_h = static_cast<u32>(win.bottom - win.top + 1);
  const u32 height_given = rec->height;
  int result = 0;
  u32 cw = 0, ch = 0;
  const bool empty = win.right < win.left || win.bottom < win.top || rec->x >= win_w || rec->y >= win_h ||
                     rec->x + rec->width < rec->x || rec->y + rec->height < rec->y;
  if (empty) {
    result = 1;
  } else {
    cw = rec->width < win_w - rec->x ? rec->width : win_w - rec->x;
    ch = rec->height < win_h - rec->y ? rec->height : win_h - rec->y;
    if (cw == 0 || ch == 0) result = 1;
  }

  // The bytes the request writes, checked before any of them is.
  const uintptr_t mask = rec->mask;
  u64 extent = 0;
  if (rec->flags) extent = u64{height_given} * rec->stride;
  else if (result == 0) extent = u64{ch - 1} * rec->stride + cw;
  if (extent > 0xFFFFFFFFu || user_access_check(user_ptr<const void>(mask), static_cast<size_t>(extent), true))
    return -EFAULT;

  if (!empty) {
    rec->width = cw;
    rec->height = ch;
  }
  if (result == 0) {
    g_mask_stamps[slot] = display->layout_stamp;
    const u8* map = reinterpret_cast<const u8*>(&display->reserved28[os::kDisplayWindowMap - 28]);
    u32 map_base = 0, map_pitch = 0;
    memcpy(&map_base, map, 4);
    memcpy(&map_pitch, map + 4, 4);
    if (map_pitch == 0) map_pitch = display->width;
    const u8* window_map = map_base ? os::os_ptr<const u8>(map_base) : nullptr;
    u8 row[256];
    for (u32 r = 0; r < ch; ++r) {
      const u64 sy = u64(s64{win.top}) + rec->y + r;
      for (u32 done = 0; done < cw;) {
        const u32 step = cw - done < sizeof(row) ? cw - done : static_cast<u32>(sizeof(row));
        for (u32 i = 0; i < step; ++i) {
          const u64 sx = u64(s64{win.left}) + rec->x + done + i;
          const bool on_screen = window_map && sx < display->width && sy < display->height;
          row[i] = on_screen && window_map[sy * map_pitch + sx] == slot ? 0xFF : 0;
        }
        if (copy_to_user(user_ptr<void>(mask + u64{r} * rec->stride + done), row, step)) return -EFAULT;
        done += step;
      }
    }
  }
  // A stride of 0 has no bytes to clear, however many rows are asked for.
  if (rec->flags && rec->stride) {
    for (u32 r = 0; r < height_given; ++r) {
      const u32 from = r < ch ? cw : 0;
      if (fill_user(mask + uintptr_t{r} * rec->stride + from, 0, rec->stride - from)) return -EFAULT;
    }
  }
  if (extent) clflush_cache_range(reinterpret_cast<const volatile void*>(mask), static_cast<size_t>(extent));
  return result;
}

// ---- the requests ---------------------------------------------------------

// The rights test of the request dispatcher for a GPU driver row.
bool rights_ok(drm_file* file, u32 flags) {
  if ((flags & DRM_ROOT_ONLY) && !drm_file_is_privileged(file)) return false;
  if ((flags & DRM_AUTH) && !drm_is_render_client(file) && !file->authenticated) return false;
  if ((flags & DRM_MASTER) && !drm_is_current_master(file)) return false;
  if (!(flags & DRM_RENDER_ALLOW) && drm_is_render_client(file)) return false;
  return true;
}

// The record of a GPU driver row, checked before the client lookup: never
// more than the program's buffer holds is read or written.
int driver_record_check(drm_device* dev, const os::service_request* req) {
  const u32 n = req->code - DRM_THREAD_DRIVER_FIRST;
  const drm_driver* drv = dev->driver;
  if (n >= static_cast<u32>(drv->num_ioctls < 0 ? 0 : drv->num_ioctls) || !drv->ioctls[n].func) return 0;
  const u32 cmd = drv->ioctls[n].cmd;
  const u32 size = drm_ioc_size(cmd);
  if (size == 0) return 0;
  // A row with a record needs the program's buffer; refused before a client
  // (and its DRM file) is made for the caller.
  if (!req->input) return -EINVAL;
  if (size > req->input_size) return -EFAULT;
  return user_access_check(user_ptr<const void>(uintptr_t{req->input}), size, cmd & DRM_IOC_OUT);
}

int driver_request(drm_device* dev, drm_thread_client* client, os::service_request* req) {
  const u32 n = req->code - DRM_THREAD_DRIVER_FIRST;
  const drm_driver* drv = dev->driver;
  if (n >= static_cast<u32>(drv->num_ioctls < 0 ? 0 : drv->num_ioctls) || !drv->ioctls[n].func) return -EINVAL;
  const drm_ioctl_desc& row = drv->ioctls[n];
  if (!rights_ok(client->file, row.flags)) return -EACCES;
  const u32 size = drm_ioc_size(row.cmd);
  if (size && !req->input) return -EINVAL;
  const user_ptr<void> input(uintptr_t{req->input});
  // The record and, for the undo of a request whose answer cannot be
  // written back, the record as the program passed it.
  alignas(8) u8 stack[2 * kStackRecord];
  u8* buf = stack;
  if (size > kStackRecord) {
    buf = static_cast<u8*>(kmalloc(2 * size, GFP_KERNEL));
    if (!buf) return -ENOMEM;
  }
  u8* passed = buf + size;
  int ret = 0;
  if (row.cmd & DRM_IOC_IN) ret = copy_from_user(buf, input, size);
  else memset(buf, 0, size);
  if (ret == 0) {
    memcpy(passed, buf, size);
    ret = row.func(dev, buf, client->file);
    if ((row.cmd & DRM_IOC_OUT) && copy_to_user(input, buf, size)) {
      // The page turned read-only or went while the request ran: the
      // program never learns what was made, so it is taken back.
      if (ret >= 0 && drm_thread_undo_hook) drm_thread_undo_hook(dev, row.cmd, passed, buf, client->file);
      ret = -EFAULT;
    }
  }
  if (buf != stack) kfree(buf);
  return ret;
}

int map_by_handle(drm_device* dev, drm_thread_client* client, drm_thread_map_handle_rec* rec) {
  if (rec->reserved) return -EINVAL;
  drm_gem_object* obj = drm_gem_object_lookup(client->file, rec->handle);
  if (!obj) return -ENOENT;
  const int ret = drm_gem_create_mmap_offset(obj);
  const u64 offset = drm_vma_node_offset_addr(&obj->vma_node);
  drm_gem_object_put(obj);
  if (ret) return ret;
  drm_thread_map_rec map = {.offset = offset, .size = rec->size, .address = 0};
  const int r = user_mapping_create(dev->vma_offset_manager, client, &map);
  if (r == 0) rec->address = map.address;
  return r;
}

// The caller's client by its address space, after the reaping: the OS hands
// a new program the page-directory base of an ended one, so a client whose
// creating thread is gone is never the caller's, and it goes as the lookup
// lets it go (its user memory kept, its queued work bounded by the exiting
// path) instead of being released as the caller's own file.
int release_client(u32 address_space) {
  LIST_HEAD(reaped);
  LIST_HEAD(mappings);
  mutex_lock(&g_client_mutex);
  reap_locked(&reaped);
  drm_thread_client* c = find_locked(address_space);
  if (c) {
    list_del_init(&c->link);
    list_splice_init(&c->mappings, &mappings);
  }
  mutex_unlock(&g_client_mutex);
  release_reaped(&reaped);
  if (!c) return -ENOENT;
  user_mapping *m, *n;
  list_for_each_entry_safe(m, n, &mappings, link) {
    list_del(&m->link);
    user_mapping_release(m, true);
  }
  client_put(c);
  return 0;
}

int unmap(drm_thread_client* client, const drm_thread_unmap_rec* rec) {
  if (rec->address >> 32) return -EINVAL;
  user_mapping* found = nullptr;
  mutex_lock(&g_client_mutex);
  user_mapping* m;
  list_for_each_entry(m, &client->mappings, link) {
    if (m->user_address == static_cast<u32>(rec->address)) {
      found = m;
      break;
    }
  }
  if (found) list_del(&found->link);
  mutex_unlock(&g_client_mutex);
  if (!found) return -EINVAL;
  user_mapping_release(found, true);
  return 0;
}

int create_buffer(drm_device* dev, drm_thread_client* client, drm_thread_create_rec* rec) {
  // One line of the buffer is 4096 bytes; a height past 32 bits is refused
  // rather than cut down to a smaller buffer.
  const u64 lines = rec->size / 4096 + (rec->size % 4096 != 0);
  if (lines > 0xFFFFFFFFu) return -EINVAL;
  struct drm_mode_create_dumb args = {};
  args.width = 1024;
  args.bpp = 32;
  args.height = static_cast<u32>(lines);
  const int ret = drm_mode_create_dumb(dev, &args, client->file);
  if (ret == 0) {
    rec->handle = args.handle;
    rec->size = args.size;
  }
  return ret;
}

void identity(drm_device* dev, drm_thread_identity_rec* rec) {
  memset(rec, 0, sizeof(*rec));
  if (!dev->dev) return;
  const pci_dev* pdev = to_pci_dev(dev->dev);
  rec->bus = pdev->bus ? pdev->bus->number : 0;
  rec->device = static_cast<u8>(pdev->devfn >> 3);
  rec->function = static_cast<u8>(pdev->devfn & 7);
  rec->vendor = pdev->vendor;
  rec->device_id = pdev->device;
  rec->subsystem_vendor = pdev->subsystem_vendor;
  rec->subsystem_id = pdev->subsystem_device;
  rec->class_code = pdev->class_;
  rec->revision = pdev->revision;
}

void version(drm_device* dev, drm_thread_version_rec* rec) {
  memset(rec, 0, sizeof(*rec));
  rec->major = static_cast<u32>(dev->driver->major);
  rec->minor = static_cast<u32>(dev->driver->minor);
  rec->patchlevel = static_cast<u32>(dev->driver->patchlevel);
  if (dev->driver->name) {
    size_t n = strlen(dev->driver->name);
    if (n > 15) n = 15;
    memcpy(rec->name, dev->driver->name, n);
  }
}

// The record of a code of the DRM file's own: its size (0: none) and whether
// the request writes it back.
struct record_shape {
  u32 size;
  bool out;
};

record_shape shape_of(u32 code) {
  switch (code) {
    case DRM_THREAD_IDENTITY: return {sizeof(drm_thread_identity_rec), true};
    case DRM_THREAD_CREATE: return {sizeof(drm_thread_create_rec), true};
    case DRM_THREAD_CLOSE: return {sizeof(drm_gem_close_rec), false};
    case DRM_THREAD_FLINK: return {sizeof(drm_gem_flink_rec), true};
    case DRM_THREAD_OPEN: return {sizeof(drm_gem_open_rec), true};
    case DRM_THREAD_MAP_HANDLE: return {sizeof(drm_thread_map_handle_rec), true};
    case DRM_THREAD_DESKTOP_FB: return {sizeof(drm_thread_fb_rec), true};
    case DRM_THREAD_MASK: return {sizeof(drm_thread_mask_rec), true};
    case DRM_THREAD_MAP: return {sizeof(drm_thread_map_rec), true};
    case DRM_THREAD_UNMAP: return {sizeof(drm_thread_unmap_rec), false};
    case DRM_THREAD_VERSION: return {sizeof(drm_thread_version_rec), true};
    case DRM_THREAD_DUMB_CREATE: return {sizeof(struct drm_mode_create_dumb), true};
    case DRM_THREAD_DUMB_MAP: return {sizeof(drm_mode_map_dumb), true};
    case DRM_THREAD_DUMB_DESTROY: return {sizeof(struct drm_mode_destroy_dumb), false};
    default: return {0, false};
  }
}

bool needs_input(u32 code) {
  return (code >= 20 && code <= 58) || (code >= 61 && code <= 63) ||
         (code >= DRM_THREAD_DUMB_CREATE && code <= DRM_THREAD_DUMB_DESTROY);
}

// The codes served on the caller's client.
int serve(drm_device* dev, drm_thread_client* client, u32 code, void* rec) {
  drm_file* file = client->file;
  switch (code) {
    case DRM_THREAD_CREATE: return create_buffer(dev, client, static_cast<drm_thread_create_rec*>(rec));
    case DRM_THREAD_CLOSE: {
      drm_gem_object* obj = drm_gem_object_lookup(file, static_cast<drm_gem_close_rec*>(rec)->handle);
      const int ret = drm_gem_close_ioctl(dev, rec, file);
      drm_gem_object_put(obj);
      return ret;
    }
    case DRM_THREAD_FLINK: return drm_gem_flink_ioctl(dev, rec, file);
    case DRM_THREAD_OPEN: return drm_gem_open_ioctl(dev, rec, file);
    case DRM_THREAD_MAP_HANDLE: return map_by_handle(dev, client, static_cast<drm_thread_map_handle_rec*>(rec));
    case DRM_THREAD_MASK: return window_mask(client, static_cast<drm_thread_mask_rec*>(rec));
    case DRM_THREAD_MAP:
      return user_mapping_create(dev->vma_offset_manager, client, static_cast<drm_thread_map_rec*>(rec));
    case DRM_THREAD_UNMAP: return unmap(client, static_cast<drm_thread_unmap_rec*>(rec));
    case DRM_THREAD_DUMB_CREATE: return drm_mode_create_dumb_ioctl(dev, rec, file);
    case DRM_THREAD_DUMB_MAP: return drm_mode_mmap_dumb_ioctl(dev, rec, file);
    case DRM_THREAD_DUMB_DESTROY: return drm_mode_destroy_dumb_ioctl(dev, rec, file);
    default: return -EINVAL;
  }
}

// Takes back what a code of the DRM file's own made when its record could
// not be written back.  A flink name and a dumb buffer's map offset stay:
// they belong to the buffer and go with it.
void undo(drm_device* dev, drm_thread_client* client, u32 code, const void* rec) {
  switch (code) {
    case DRM_THREAD_CREATE:
      (void)drm_gem_handle_delete(client->file, static_cast<const drm_thread_create_rec*>(rec)->handle);
      break;
    case DRM_THREAD_OPEN:
      (void)drm_gem_handle_delete(client->file, static_cast<const drm_gem_open_rec*>(rec)->handle);
      break;
    case DRM_THREAD_DUMB_CREATE:
      (void)drm_mode_destroy_dumb(dev, static_cast<const struct drm_mode_create_dumb*>(rec)->handle, client->file);
      break;
    case DRM_THREAD_MAP_HANDLE: {
      const drm_thread_unmap_rec u = {static_cast<const drm_thread_map_handle_rec*>(rec)->address};
      (void)unmap(client, &u);
      break;
    }
    case DRM_THREAD_MAP: {
      const drm_thread_unmap_rec u = {static_cast<const drm_thread_map_rec*>(rec)->address};
      (void)unmap(client, &u);
      break;
    }
    default: break;
  }
}

}  // namespace

namespace {
// Reserves the buffer once its fences have signalled, for a CPU mapping.
// The wait for them (at most 15 s in all, then -EBUSY) is made without the
// reservation: a buffer being rendered into by a hung job is idle only once
// the reset has ended that job, and the reset (or a mode set it waits for)
// may reserve that very buffer, a scanout buffer on the legacy display
// path.  When new work came in while it was not reserved, it waits again,
// within what is left of the 15 s.
int reserve_idle_for_cpu(ttm_buffer_object* bo) {
  long left = 15 * HZ;
  for (;;) {
    int ret = ttm_bo_reserve(bo, true, false, nullptr);
    if (ret) return ret;
    if (drm_thread_cpu_access_hook && (ret = drm_thread_cpu_access_hook(bo)) != 0) {
      ttm_bo_unreserve(bo);
      return ret;
    }
    if (dma_resv_test_signaled(bo->base.resv, true)) {
      dma_resv_add_excl_fence(bo->base.resv, nullptr);
      return 0;
    }
    ttm_bo_unreserve(bo);
    const long r = dma_resv_wait_timeout(bo->base.resv, true, true, left);
    if (r < 0) return static_cast<int>(r);
    if (r == 0) return -EBUSY;
    left = r;
  }
}
}  // namespace

int user_mapping_create(drm_vma_offset_manager* mgr, drm_thread_client* client, drm_thread_map_rec* rec) {
  if ((rec->offset & 4095) || rec->size > kMaxMapBytes || !mgr) return -EINVAL;
  const unsigned long start = static_cast<unsigned long>(rec->offset / 4096);
  if (rec->offset / 4096 != start) return -EINVAL;
  drm_gem_object* obj = nullptr;
  down_read(&mgr->vm_lock);
  drm_vma_offset_node* node = drm_vma_offset_lookup_locked(mgr, start, 1);
  if (node && drm_vma_node_start(node) == start) {
    drm_gem_object* o = container_of(node, drm_gem_object, vma_node);
    if (kref_get_unless_zero(&o->refcount)) obj = o;
  }
  up_read(&mgr->vm_lock);
  if (!obj) return -EINVAL;

  int ret = 0;
  const u64 node_pages = obj->vma_node.vm_node.size;
  const u64 pages = rec->size ? (rec->size + 4095) / 4096 : node_pages;
  user_mapping* m = nullptr;
  void* user = nullptr;
  ttm_buffer_object* bo = container_of(obj, ttm_buffer_object, base);
  if (!drm_vma_node_is_allowed(&obj->vma_node, client->file)) {
    ret = -EACCES;
  } else if (pages == 0 || pages > node_pages) {
    ret = -EINVAL;
  } else if (!(m = static_cast<user_mapping*>(kzalloc(sizeof(*m), GFP_KERNEL)))) {
    ret = -ENOMEM;
  } else if (!(user = UserAlloc(static_cast<u32>(pages * 4096)))) {
    ret = -ENOMEM;
  } else if ((ret = reserve_idle_for_cpu(bo)) == 0) {
    ret = ttm_mem_io_reserve(bo->bdev, bo->resource);
    if (!ret) ret = map_pages(bo, static_cast<u32>(reinterpret_cast<uintptr_t>(user)), static_cast<u32>(pages));
    if (!ret) {
      WARN_ON_ONCE(kref_read(&obj->refcount) == 0);
      ttm_bo_pin(bo);
    }
    ttm_bo_unreserve(bo);
  }
  if (ret) {
    if (user) UserFree(user);
    kfree(m);
    drm_gem_object_put(obj);
    return ret;
  }
  m->bo = obj;
  m->user_address = static_cast<u32>(reinterpret_cast<uintptr_t>(user));
  m->size = static_cast<u32>(pages * 4096);
  mutex_lock(&g_client_mutex);
  list_add(&m->link, &client->mappings);
  mutex_unlock(&g_client_mutex);
  rec->address = m->user_address;
  return 0;
}

void user_mapping_release(user_mapping* mapping, bool free_user) {
  if (free_user) UserFree(reinterpret_cast<void*>(uintptr_t{mapping->user_address}));
  ttm_buffer_object* bo = container_of(mapping->bo, ttm_buffer_object, base);
  if (ttm_bo_reserve(bo, false, false, nullptr)) {
    drm_print_error("orv: BO %p stays pinned\n", static_cast<void*>(bo));
  } else {
    WARN_ON_ONCE(kref_read(&mapping->bo->refcount) == 0);
    if (bo->pin_count > 0) ttm_bo_unpin(bo);
    else WARN_ON_ONCE(true);
    ttm_bo_unreserve(bo);
  }
  drm_gem_object_put(mapping->bo);
  kfree(mapping);
}

void drm_thread_client_free(drm_thread_client* client) {
  user_mapping *m, *n;
  list_for_each_entry_safe(m, n, &client->mappings, link) {
    list_del(&m->link);
    // The program may live on in other threads: its pages leave its address
    // space before the buffer behind them can go.
    (void)os::sys_unmap_user_pages(client->address_space, m->user_address, m->size / 4096);
    user_mapping_release(m, false);
  }
  drm_file_free(client->file);
  kfree(client);
}

drm_thread_client* drm_thread_client_find(u32 address_space) {
  mutex_lock(&g_client_mutex);
  drm_thread_client* c = find_locked(address_space);
  mutex_unlock(&g_client_mutex);
  return c;
}

unsigned int drm_thread_client_count() {
  unsigned int n = 0;
  mutex_lock(&g_client_mutex);
  drm_thread_client* c;
  list_for_each_entry(c, &g_clients, link) ++n;
  mutex_unlock(&g_client_mutex);
  return n;
}

int drm_thread_dispatch(drm_device* dev, os::service_request* request) {
  const u32 code = request->code;
  const bool driver_code = code >= DRM_THREAD_DRIVER_FIRST && code < DRM_THREAD_DRIVER_END;
  if (needs_input(code) && !request->input) return -EINVAL;

  // The record: wholly inside the program's buffer and its readable (and,
  // when written back, writable) memory, before anything else happens.
  const record_shape shape = shape_of(code);
  const user_ptr<void> input(uintptr_t{request->input});
  alignas(8) u8 rec[32] = {};
  static_assert(sizeof(struct drm_mode_create_dumb) <= sizeof(rec));
  if (shape.size) {
    if (shape.size > request->input_size) return -EFAULT;
    if (user_access_check(input, shape.size, shape.out)) return -EFAULT;
    if (copy_from_user(rec, input, shape.size)) return -EFAULT;
  }
  auto write_back = [&](int ret) {
    if (shape.out && copy_to_user(input, rec, shape.size)) return -EFAULT;
    return ret;
  };

  switch (code) {
    case DRM_THREAD_IDENTITY:
      identity(dev, reinterpret_cast<drm_thread_identity_rec*>(rec));
      return write_back(0);
    case DRM_THREAD_DESKTOP_FB: {
      auto* fb = reinterpret_cast<drm_thread_fb_rec*>(rec);
      memset(fb, 0, sizeof(*fb));
      return write_back(desktop_framebuffer_info(&fb->name, &fb->width, &fb->height, &fb->pitch, &fb->crtc_id));
    }
    case DRM_THREAD_DUMP:
      if (drm_thread_dump_hook) drm_thread_dump_hook(dev);
      return 0;
    case DRM_THREAD_RELEASE: return release_client(cpu::read_cr3());
    case DRM_THREAD_VERSION:
      version(dev, reinterpret_cast<drm_thread_version_rec*>(rec));
      return write_back(0);
    default: break;
  }
  if (!driver_code && !needs_input(code)) return -EINVAL;
  if (driver_code) {
    if (const int bad = driver_record_check(dev, request)) return bad;
  }

  drm_thread_client* client = client_lookup(dev);
  if (IS_ERR(client)) return PTR_ERR(client);
  int ret;
  if (driver_code) {
    ret = driver_request(dev, client, request);
  } else {
    ret = serve(dev, client, code, rec);
    if (ret >= 0) {
      // Checked writable above, but the request may have slept while a
      // sibling thread changed the page: then nothing it made is kept.
      const int written = write_back(ret);
      if (written == -EFAULT) undo(dev, client, code, rec);
      ret = written;
    }
  }
  client_put(client);
  return ret;
}

}  // namespace orv
