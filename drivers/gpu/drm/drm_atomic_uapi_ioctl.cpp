// The ATOMIC request: one transaction built from the program's arrays of
// object ids, property counts, property ids and values, with page-flip
// events and out-fences, checked or committed, retried after lock
// contention.  Every array element is read with the checked program copies;
// an unreadable element ends the request with -14 and nothing applied.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_uapi.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_writeback.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/fs.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/sync_file.h"
#include "include/kernel/uaccess.h"

namespace orv {

namespace {

// Runs one modesetting transaction as a loop. Each pass applies the requested properties to a
// drm_atomic_state, attaches events and fences through prepare_signaling, then checks or commits.
// complete_signaling closes each pass: on success it publishes the fence descriptors, otherwise it
// undoes what prepare_signaling built. The passes share the state and the lock context, while the
// fence array, its count and the created_events mask start afresh each time. Only -EDEADLK leads
// to another pass, after the state is cleared and the locks are backed off.
constexpr unsigned kCloseOnExec = 0x80000;

// Undo record for one requested out-fence. Its fields are filled step by step, so
// complete_signaling can tell from each entry how far setup got and release only that much.
struct drm_out_fence_state {
  user_ptr<s32> out_fence_ptr;
  struct sync_file* sync_file;
  // Stays -1 until a descriptor is reserved; cleanup returns only values of 0 or more.
  int fd;
};

// One element of a program array: index i of elements of size bytes at base.
int read_element(u64 base, u64 index, size_t size, void* out) {
  // The offset scales with the element size: index 3 lies 12 bytes in for a u32 array and 24 bytes
  // in for a u64 array.
  return copy_from_user(out, u64_to_user_ptr<const void>(base + index * size), size) ? -EFAULT : 0;
}

// Builds a flip-complete event that is not yet tied to a file or a fence. The zeroed allocation
// matters, because complete_signaling tests both of those pointers. Returns null when memory runs
// out.
drm_pending_vblank_event* create_vblank_event(drm_crtc* crtc, u64 user_data) {
  auto* e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
  if (!e) return nullptr;
  e->event.base.type = DRM_EVENT_FLIP_COMPLETE;
  e->event.base.length = sizeof(e->event.vbl);
  e->event.vbl.user_data = user_data;
  e->event.vbl.crtc_id = crtc->base.id;
  // The generic part points into the same allocation, so the payload lives and dies with the event
  // and needs no free of its own.
  e->base.event = &e->event.base;
  return e;
}

// Reserves a descriptor, reports its number to the program and wraps the fence in a sync file. On
// an error it leaves partial results in the entry for complete_signaling to release; the fence
// reference stays with the caller.
int setup_out_fence(drm_out_fence_state* fence_state, dma_fence* fence) {
  fence_state->fd = get_unused_fd_flags(kCloseOnExec);
  if (fence_state->fd < 0) return fence_state->fd;
  const s32 fd = fence_state->fd;
  // The number is only reserved at this point. No file stands behind it until complete_signaling
  // installs one after success, and a failed request overwrites it with -1.
  if (copy_to_user(fence_state->out_fence_ptr, &fd, sizeof(fd))) return -EFAULT;
  fence_state->sync_file = sync_file_create(fence);
  if (!fence_state->sync_file) return -ENOMEM;
  return 0;
}

// Grows the bookkeeping array by one entry for out_fence_ptr.
drm_out_fence_state* add_fence_state(drm_out_fence_state** fence_state, unsigned int* num_fences,
                                     user_ptr<s32> out_fence_ptr) {
  // krealloc may move the array, so an entry pointer returned earlier is stale after the next
  // call. If it fails, the old block is still valid and still held by the caller, which frees it
  // in complete_signaling.
  auto* f = static_cast<drm_out_fence_state*>(
      krealloc(*fence_state, sizeof(drm_out_fence_state) * (*num_fences + 1), GFP_KERNEL));
  if (!f) return nullptr;
  *fence_state = f;
  drm_out_fence_state* entry = &f[(*num_fences)++];
  entry->out_fence_ptr = out_fence_ptr;
  // These two values mark an entry with nothing to release, so cleanup is correct even if the very
  // next step fails. krealloc does not clear the added space.
  entry->sync_file = nullptr;
  entry->fd = -1;
  return entry;
}

// created_events gets one bit per CRTC index whose event this request made,
// so a failure frees every one of them, also those that carry neither a
// fence nor a file (an out-fence whose descriptor could not be made).
int prepare_signaling(drm_device* dev, drm_atomic_state* state, const drm_mode_atomic* arg, drm_file* file,
                      drm_out_fence_state** fence_state, unsigned int* num_fences, u32* created_events) {
  // A test-only request creates no events or descriptors, so the later complete_signaling call
  // finds a null array and a count of zero.
  if (arg->flags & DRM_MODE_ATOMIC_TEST_ONLY) return 0;
  unsigned int signaling = 0;
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    drm_crtc_state* crtc_state = state->crtcs[i].new_state;
    const user_ptr<s32> fence_ptr = state->crtcs[i].out_fence_ptr;
    // The pointer is taken out of the state, so it is used once. A retry gets it back when
    // apply_properties sets the property again.
    state->crtcs[i].out_fence_ptr = user_ptr<s32>();
    // An out-fence needs an event even when no page-flip event was asked for, because the event is
    // what carries the fence.
    if ((arg->flags & DRM_MODE_PAGE_FLIP_EVENT) || !fence_ptr.is_null()) {
      drm_pending_vblank_event* e = create_vblank_event(crtc, arg->user_data);
      if (!e) return -ENOMEM;
      crtc_state->event = e;
      *created_events |= 1u << i;
    }
    if ((arg->flags & DRM_MODE_PAGE_FLIP_EVENT) && file) {
      drm_pending_vblank_event* e = crtc_state->event;
      const int ret = drm_event_reserve_init(dev, file, &e->base, e->base.event);
      if (ret) {
        // The event is freed here, so both the pointer and its created_events bit must go too;
        // otherwise complete_signaling would free it a second time. For CRTC index 2 the bit is
        // 0x4.
        kfree(e);
        crtc_state->event = nullptr;
        *created_events &= ~(1u << i);
        return ret;
      }
    }
    if (!fence_ptr.is_null()) {
      drm_out_fence_state* f = add_fence_state(fence_state, num_fences, fence_ptr);
      if (!f) return -ENOMEM;
      dma_fence* fence = drm_crtc_create_fence(crtc);
      if (!fence) return -ENOMEM;
      const int ret = setup_out_fence(f, fence);
      if (ret) {
        // The event does not hold the fence yet, so its reference has to be dropped here.
        dma_fence_put(fence);
        return ret;
      }
      // From here on the fence reference belongs to the event and is released along with it.
      crtc_state->event->base.fence = fence;
    }
    if (!(arg->flags & DRM_MODE_PAGE_FLIP_EVENT) || file) signaling++;
  }
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    drm_connector_state* conn_state = state->connectors[i].new_state;
    const user_ptr<s32> fence_ptr = state->connectors[i].out_fence_ptr;
    if (!conn_state->writeback_job || fence_ptr.is_null()) continue;
    drm_out_fence_state* f = add_fence_state(fence_state, num_fences, fence_ptr);
    if (!f) return -ENOMEM;
    // The writeback connector's out-fence comes from the writeback
    // connectors, which no driver of this system creates yet.
    return -ENOSYS;
  }
  // A page-flip event was requested but no CRTC in the state can deliver one, so the program would
  // wait for something that never arrives.
  if ((arg->flags & DRM_MODE_PAGE_FLIP_EVENT) && !signaling) return -EINVAL;
  return 0;
}

// Ends a pass either way and frees the array, which may be null. With install_fds set it never
// touches the state; otherwise it cancels the events and gives back the files and descriptors.
void complete_signaling(drm_device* dev, drm_atomic_state* state, drm_out_fence_state* fence_state,
                        unsigned int num_fences, u32 created_events, bool install_fds) {
  if (install_fds) {
    // Installing makes a descriptor visible to the program and cannot be taken back, which is why
    // it waits until the whole request has succeeded.
    for (unsigned int i = 0; i < num_fences; i++)
      fd_install(static_cast<unsigned>(fence_state[i].fd), fence_state[i].sync_file->file_);
    kfree(fence_state);
    return;
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    if (!state->crtcs[i].ptr) continue;
    drm_crtc_state* crtc_state = state->crtcs[i].new_state;
    drm_pending_vblank_event* event = crtc_state->event;
    // Only events of this request: they carry a fence or a file, or this
    // request made them.
    if (event && (event->base.fence || event->base.file_priv || (created_events & (1u << i)))) {
      if (crtc_state->commit && crtc_state->commit->abort_completion) drm_crtc_commit_put(crtc_state->commit);
      drm_event_cancel_free(dev, &event->base);
      // Clearing the pointer keeps a later clear or release of the state from reaching the freed
      // event.
      crtc_state->event = nullptr;
    }
  }
  for (unsigned int i = 0; i < num_fences; i++) {
    if (fence_state[i].sync_file) sync_file_release(fence_state[i].sync_file);
    if (fence_state[i].fd >= 0) put_unused_fd(static_cast<unsigned>(fence_state[i].fd));
    const s32 none = -1;
    // The slot took -1 when the property was set; a failure here has
    // nothing left to undo.
    (void)copy_to_user(fence_state[i].out_fence_ptr, &none, sizeof(none));
  }
  kfree(fence_state);
}

// Applies every object's properties: 0, or the first error.
int apply_properties(drm_device* dev, drm_atomic_state* state, const drm_mode_atomic* arg, drm_file* file) {
  // Runs on across objects, because the property ids and values are flat arrays. With counts of 2
  // and 3, the first object uses elements 0 and 1 and the second uses 2 to 4.
  u64 copied_props = 0;
  for (u32 i = 0; i < arg->count_objs; i++) {
    u32 obj_id, count_props;
    if (read_element(arg->objs_ptr, i, sizeof(u32), &obj_id)) return -EFAULT;
    // The lookup takes a reference that is held while the object's properties are set, so each
    // exit below has to put it.
    drm_mode_object* obj = drm_mode_object_find(dev, file, obj_id, DRM_MODE_OBJECT_ANY);
    if (!obj) return -ENOENT;
    if (!obj->properties) {
      drm_mode_object_put(obj);
      return -ENOENT;
    }
    if (read_element(arg->count_props_ptr, i, sizeof(u32), &count_props)) {
      drm_mode_object_put(obj);
      return -EFAULT;
    }
    for (u32 j = 0; j < count_props; j++) {
      u32 prop_id;
      u64 prop_value;
      if (read_element(arg->props_ptr, copied_props, sizeof(u32), &prop_id)) {
        drm_mode_object_put(obj);
        return -EFAULT;
      }
      // The id must belong to a property attached to this object; one that exists only on other
      // objects gives -ENOENT.
      drm_property* prop = drm_mode_obj_find_prop_id(obj, prop_id);
      if (!prop) {
        drm_mode_object_put(obj);
        return -ENOENT;
      }
      if (read_element(arg->prop_values_ptr, copied_props, sizeof(u64), &prop_value)) {
        drm_mode_object_put(obj);
        return -EFAULT;
      }
      const int ret = drm_atomic_set_property(state, file, obj, prop, prop_value);
      if (ret) {
        drm_mode_object_put(obj);
        return ret;
      }
      copied_props++;
    }
    drm_mode_object_put(obj);
  }
  return 0;
}

}  // namespace

// Validates the flags before allocating anything, so those early returns need no cleanup. Returns
// 0 or a negative error code.
int drm_mode_atomic_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* arg = static_cast<drm_mode_atomic*>(data);
  if (!drm_core_check_feature(dev, DRIVER_ATOMIC)) return -EOPNOTSUPP;
  if (!file->atomic) {
    DRM_DEBUG_ATOMIC("commit failed: atomic cap not enabled\n");
    return -EINVAL;
  }
  if (arg->flags & ~DRM_MODE_ATOMIC_FLAGS) {
    DRM_DEBUG_ATOMIC("commit failed: invalid flag\n");
    return -EINVAL;
  }
  if (arg->reserved) {
    DRM_DEBUG_ATOMIC("commit failed: reserved field set\n");
    return -EINVAL;
  }
  if (arg->flags & DRM_MODE_PAGE_FLIP_ASYNC) {
    DRM_DEBUG_ATOMIC("commit failed: invalid flag DRM_MODE_PAGE_FLIP_ASYNC\n");
    return -EINVAL;
  }
  // A test-only request never flips, so an event promised for it could not be delivered.
  if ((arg->flags & DRM_MODE_ATOMIC_TEST_ONLY) && (arg->flags & DRM_MODE_PAGE_FLIP_EVENT)) {
    DRM_DEBUG_ATOMIC("commit failed: page-flip event requested with test-only commit\n");
    return -EINVAL;
  }

  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) return -ENOMEM;
  drm_modeset_acquire_ctx ctx;
  // Interruptible lock waits let a signal end the request with an error instead of leaving the
  // caller stuck.
  drm_modeset_acquire_init(&ctx, DRM_MODESET_ACQUIRE_INTERRUPTIBLE);
  state->acquire_ctx = &ctx;
  state->allow_modeset = (arg->flags & DRM_MODE_ATOMIC_ALLOW_MODESET) != 0;

  int ret;
  for (;;) {
    drm_out_fence_state* fence_state = nullptr;
    unsigned int num_fences = 0;
    u32 created_events = 0;
    ret = apply_properties(dev, state, arg, file);
    if (!ret) ret = prepare_signaling(dev, state, arg, file, &fence_state, &num_fences, &created_events);
    if (!ret) {
      if (arg->flags & DRM_MODE_ATOMIC_TEST_ONLY) {
        ret = drm_atomic_check_only(state);
      } else if (arg->flags & DRM_MODE_ATOMIC_NONBLOCK) {
        ret = drm_atomic_commit_nonblocking(state);
      } else {
        if (drm_debug_enabled(DRM_UT_STATE)) {
          drm_printer p = drm_info_printer(dev->dev);
          drm_atomic_print_new_state(state, &p);
        }
        ret = drm_atomic_commit(state);
      }
    }
    // Runs after failures as well, including one in apply_properties, where the array is still
    // null. It must come before the state is cleared, since it finds the events through the state.
    complete_signaling(dev, state, fence_state, num_fences, created_events, ret == 0);
    if (ret != -EDEADLK) break;
    // The collected object states were read under locks that the backoff is about to drop, so they
    // are discarded and the next pass rebuilds them from the program's arrays.
    drm_atomic_state_clear(state);
    ret = drm_modeset_backoff(&ctx);
    if (ret) break;
  }
  // Drops this function's reference, after which the locks are released. The context lives on this
  // stack frame, so it must be finished before returning.
  drm_atomic_state_put(state);
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ret;
}

}  // namespace orv
