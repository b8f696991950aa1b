// The vblank requests of the core request table: WAIT_VBLANK (wait for or
// queue an event at a count), CRTC_GET_SEQUENCE, CRTC_QUEUE_SEQUENCE and the
// legacy mode-set notification.  Each runs on the dispatcher's kernel copy of
// the program's record, which the dispatcher copies back through the
// checked copy helpers.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_lease.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// The count and its time come from one call so that they belong together. The count keeps just its
// low 32 bits, and the nanosecond time is split with the remainder dropped: 5,016,683,999 ns
// becomes 5 s and 16683 us.
void fill_reply(drm_device* dev, unsigned int pipe, drm_wait_vblank_reply* reply) {
  s64 t;
  const u64 seq = drm_vblank_count_and_time(dev, pipe, &t);
  const timespec64 ts = ns_to_timespec64(t);
  reply->sequence = static_cast<u32>(seq);
  reply->tval_sec = static_cast<s32>(ts.tv_sec);
  reply->tval_usec = static_cast<s32>(ts.tv_nsec / 1000);
}

// The target nearest seq whose low 32 bits are req.
u64 widen_absolute(u64 seq, u32 req) {
  // The subtraction wraps in 32 bits and is then read as signed, so a target just past a wrap
  // counts as ahead, not far behind. With seq 0x1FFFFFFFE and req 3 the delta is 5 and the result
  // 0x200000003; with seq 100 and req 98 the delta is -2 and the result 98.
  const s32 delta = static_cast<s32>(req - static_cast<u32>(seq));
  return seq + static_cast<u64>(static_cast<s64>(delta));
}

drm_crtc* crtc_of(drm_device* dev, unsigned int pipe) { return drm_crtc_from_index(dev, static_cast<int>(pipe)); }

// The caller's vblank reference passes to the event.
int drm_queue_vblank_event(drm_device* dev, unsigned int pipe, u64 req_seq, drm_wait_vblank* vblwait, drm_file* file) {
  drm_vblank_crtc* v = &dev->vblank[pipe];
  auto* e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
  if (!e) {
    // The reference already belongs to this function, so each failure exit has to drop it; the
    // caller returns without doing so.
    drm_vblank_put(dev, pipe);
    return -ENOMEM;
  }
  e->pipe = pipe;
  e->event.base.type = DRM_EVENT_VBLANK;
  // The length covers the vbl form of the event alone; the sequence request below sets the size of
  // its own form.
  e->event.base.length = sizeof(e->event.vbl);
  e->event.vbl.user_data = vblwait->request.signal;
  if (drm_core_check_feature(dev, DRIVER_MODESET)) {
    drm_crtc* crtc = crtc_of(dev, pipe);
    // An id of 0 tells the program that no CRTC was found for this index. Without DRIVER_MODESET
    // the zeroed allocation leaves the same 0.
    e->event.vbl.crtc_id = crtc ? crtc->base.id : 0;
  }
  u32 flags;
  // One hold of event_lock covers the enabled test, the reservation, the count and the list
  // insertion. Code that handles the list under this lock therefore cannot run between deciding
  // that the target is still ahead and adding the event.
  spin_lock_irqsave(&dev->event_lock, flags);
  // Turned off since the reference was taken: the event would never come.
  int ret = v->enabled ? drm_event_reserve_init_locked(dev, file, &e->base, &e->event.base) : -EINVAL;
  if (ret) {
    spin_unlock_irqrestore(&dev->event_lock, flags);
    kfree(e);
    drm_vblank_put(dev, pipe);
    return ret;
  }
  s64 now;
  const u64 seq = drm_vblank_count_and_time(dev, pipe, &now);
  DRM_DEBUG("event on vblank count %llu, current %llu, crtc %u\n", static_cast<unsigned long long>(req_seq),
            static_cast<unsigned long long>(seq), pipe);
  e->sequence = req_seq;
  // A target already reached is sent at once, and the reference is dropped because nothing waits
  // any more. At count 500, a target of 498 replies 500; a target of 502 is queued, replies 502,
  // and keeps its reference while on the list.
  if (drm_vblank_passed(seq, req_seq)) {
    drm_vblank_put(dev, pipe);
    drm_vblank_send_event(dev, e, seq, now);
    vblwait->reply.sequence = static_cast<u32>(seq);
  } else {
    list_add_tail(&e->base.link, &dev->vblank_event_list);
    vblwait->reply.sequence = static_cast<u32>(req_seq);
  }
  spin_unlock_irqrestore(&dev->event_lock, flags);
  return 0;
}

}  // namespace

int drm_wait_vblank_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* vblwait = static_cast<drm_wait_vblank*>(data);
  if (!drm_dev_has_vblank(dev)) return -EOPNOTSUPP;
  if (vblwait->request.type & DRM_VBLANK_SIGNAL) return -EINVAL;
  if (vblwait->request.type & ~DRM_VBLANK_SUPPORTED) {
    DRM_DEBUG("Unsupported type value 0x%x, supported mask 0x%x\n", vblwait->request.type, DRM_VBLANK_SUPPORTED);
    return -EINVAL;
  }
  const u32 flags = vblwait->request.type & DRM_VBLANK_FLAGS_MASK;
  const u32 high = (vblwait->request.type & DRM_VBLANK_HIGH_CRTC_MASK) >> DRM_VBLANK_HIGH_CRTC_SHIFT;
  // A nonzero high field wins over the secondary flag: high 2 gives index 2 with or without the
  // flag, while high 0 gives 1 with it and 0 without.
  unsigned int index = high ? high : ((flags & DRM_VBLANK_SECONDARY) ? 1 : 0);
  unsigned int pipe;
  if (drm_core_check_feature(dev, DRIVER_MODESET)) {
    // The index counts only the CRTCs the caller's lease grants.
    pipe = 0;
    drm_crtc* crtc;
    // Here pipe advances over every CRTC but index drops only on leased ones. With leases on
    // positions 1 and 3, index 1 ends at pipe 3. If the index exceeds the leased CRTCs, the walk
    // runs off the end of the list and the range test below rejects the result.
    drm_for_each_crtc(crtc, dev) {
      if (drm_lease_held(file, static_cast<int>(crtc->base.id))) {
        if (index == 0) break;
        index--;
      }
      pipe++;
    }
  } else {
    pipe = index;
  }
  if (pipe >= dev->num_crtcs) return -EINVAL;
  drm_vblank_crtc* v = &dev->vblank[pipe];

  // A pure query of a live count needs no reference.
  if (dev->vblank_disable_immediate &&
      (vblwait->request.type & (DRM_VBLANK_RELATIVE | DRM_VBLANK_EVENT | DRM_VBLANK_NEXTONMISS)) ==
          DRM_VBLANK_RELATIVE &&
      vblwait->request.sequence == 0 && __atomic_load_n(&v->enabled, __ATOMIC_RELAXED)) {
    fill_reply(dev, pipe, &vblwait->reply);
    return 0;
  }

  // From here on the reference must be dropped on each way out, except the event path, which hands
  // it on.
  int ret = drm_vblank_get(dev, pipe);
  if (ret) {
    DRM_DEBUG("crtc %d failed to acquire vblank counter, %d\n", static_cast<int>(pipe), ret);
    return ret;
  }
  const u64 seq = drm_vblank_count(dev, pipe);
  u64 req_seq;
  if (vblwait->request.type & DRM_VBLANK_RELATIVE) {
    // The sum is made in 64 bits, so it needs no widening. The record is rewritten as an absolute
    // request, so submitting it again after it is copied back aims at the same count instead of
    // adding the offset a second time.
    req_seq = seq + vblwait->request.sequence;
    vblwait->request.sequence = static_cast<u32>(req_seq);
    vblwait->request.type &= ~DRM_VBLANK_RELATIVE;
  } else {
    req_seq = widen_absolute(seq, vblwait->request.sequence);
  }
  // A missed target moves to the next vblank: at count 100, a request for 97 becomes 101. The
  // tests use the saved flags, so clearing bits in the request type does not affect them.
  if ((flags & DRM_VBLANK_NEXTONMISS) && drm_vblank_passed(seq, req_seq)) {
    req_seq = seq + 1;
    vblwait->request.type &= ~DRM_VBLANK_NEXTONMISS;
    vblwait->request.sequence = static_cast<u32>(req_seq);
  }
  if (flags & DRM_VBLANK_EVENT) return drm_queue_vblank_event(dev, pipe, req_seq, vblwait, file);

  if (req_seq != seq) {
    DRM_DEBUG("waiting on vblank count %llu, crtc %u\n", static_cast<unsigned long long>(req_seq), pipe);
    // The wait ends when the target is reached, when vblank is turned off, or after three seconds.
    // Only the timeout gives -EBUSY; being turned off returns 0, so the caller must look at the
    // reply's count to tell. The reply is filled in all three cases.
    const long left = wait_event_interruptible_timeout(
        v->queue, drm_vblank_passed(drm_vblank_count(dev, pipe), req_seq) || !__atomic_load_n(&v->enabled, __ATOMIC_RELAXED), 3 * HZ);
    ret = left == 0 ? -EBUSY : 0;
  }
  // Signals do not exist, so the wait is never interrupted.
  fill_reply(dev, pipe, &vblwait->reply);
  DRM_DEBUG("crtc %d returning %u to client\n", static_cast<int>(pipe), vblwait->reply.sequence);
  drm_vblank_put(dev, pipe);
  return ret;
}

int drm_crtc_get_sequence_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* get_seq = static_cast<drm_crtc_get_sequence*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET) || !drm_dev_has_vblank(dev)) return -EOPNOTSUPP;
  drm_crtc* crtc = drm_crtc_find(dev, file, get_seq->crtc_id);
  if (!crtc) return -ENOENT;
  const unsigned int pipe = crtc->index;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  // This is decided once and used again at the release, so that the get and the put stay paired
  // even if enabled changes in between.
  const bool live = dev->vblank_disable_immediate && __atomic_load_n(&v->enabled, __ATOMIC_RELAXED);
  if (!live) {
    const int ret = drm_crtc_vblank_get(crtc);
    if (ret) {
      DRM_DEBUG("crtc %d failed to acquire vblank counter, %d\n", static_cast<int>(pipe), ret);
      return ret;
    }
  }
  (void)drm_modeset_lock(&crtc->mutex, nullptr);
  // The mutex keeps the state from being replaced while it is read. A CRTC without an atomic state
  // falls back to its own enabled field.
  get_seq->active = crtc->state ? crtc->state->enable : crtc->enabled;
  drm_modeset_unlock(&crtc->mutex);
  s64 t;
  get_seq->sequence = drm_vblank_count_and_time(dev, pipe, &t);
  get_seq->sequence_ns = t;
  if (!live) drm_crtc_vblank_put(crtc);
  return 0;
}

int drm_crtc_queue_sequence_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* queue_seq = static_cast<drm_crtc_queue_sequence*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET) || !drm_dev_has_vblank(dev)) return -EOPNOTSUPP;
  drm_crtc* crtc = drm_crtc_find(dev, file, queue_seq->crtc_id);
  if (!crtc) return -ENOENT;
  const u32 flags = queue_seq->flags;
  if (flags & ~(DRM_CRTC_SEQUENCE_RELATIVE | DRM_CRTC_SEQUENCE_NEXT_ON_MISS)) return -EINVAL;
  const unsigned int pipe = crtc->index;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  // Allocating before taking the reference means a failed allocation has nothing to undo.
  auto* e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
  if (!e) return -ENOMEM;
  int ret = drm_crtc_vblank_get(crtc);
  if (ret) {
    DRM_DEBUG("crtc %d failed to acquire vblank counter, %d\n", static_cast<int>(pipe), ret);
    kfree(e);
    return ret;
  }
  s64 now;
  u64 seq = drm_vblank_count_and_time(dev, pipe, &now);
  // The program's sequence is 64 bits wide here, so an absolute target is used as it stands. A
  // relative 2 at count 1000 gives 1002.
  u64 req_seq = queue_seq->sequence;
  if (flags & DRM_CRTC_SEQUENCE_RELATIVE) req_seq += seq;
  if ((flags & DRM_CRTC_SEQUENCE_NEXT_ON_MISS) && drm_vblank_passed(seq, req_seq)) req_seq = seq + 1;
  e->pipe = pipe;
  e->event.base.type = DRM_EVENT_CRTC_SEQUENCE;
  e->event.base.length = sizeof(e->event.seq);
  e->event.seq.user_data = queue_seq->user_data;
  u32 irqflags;
  spin_lock_irqsave(&dev->event_lock, irqflags);
  // If vblank was turned off after the reference was taken, the event is refused, since it would
  // wait on the list for a count that no longer advances.
  ret = v->enabled ? drm_event_reserve_init_locked(dev, file, &e->base, &e->event.base) : -EINVAL;
  if (ret) {
    spin_unlock_irqrestore(&dev->event_lock, irqflags);
    drm_crtc_vblank_put(crtc);
    kfree(e);
    return ret;
  }
  e->sequence = req_seq;
  // The count reported for a target already reached is the one read above, together with its time.
  // On the other branch the reference stays with the queued event.
  if (drm_vblank_passed(seq, req_seq)) {
    drm_crtc_vblank_put(crtc);
    drm_vblank_send_event(dev, e, seq, now);
    queue_seq->sequence = seq;
  } else {
    list_add_tail(&e->base.link, &dev->vblank_event_list);
    queue_seq->sequence = req_seq;
  }
  spin_unlock_irqrestore(&dev->event_lock, irqflags);
  return 0;
}

int drm_modeset_ctl_ioctl(drm_device* dev, void* data, drm_file*) {
  auto* modeset = static_cast<drm_modeset_ctl*>(data);
  // Every driver of this system is a mode-setting driver: nothing to do.
  if (!drm_dev_has_vblank(dev) || !drm_core_check_feature(dev, DRIVER_LEGACY)) return 0;
  // Only a legacy driver gets this far; for the others the call has already returned 0, whatever
  // crtc or cmd holds.
  const unsigned int pipe = modeset->crtc;
  if (pipe >= dev->num_crtcs) return -EINVAL;
  drm_vblank_crtc* v = &dev->vblank[pipe];
  switch (modeset->cmd) {
    case DRM_PRE_MODESET:
      // Bit 0x1 marks a mode set in progress and bit 0x2 records that the reference was obtained.
      // A repeated pre-modeset call finds the field nonzero and takes no second reference.
      if (!v->inmodeset) {
        v->inmodeset = 0x1;
        if (drm_vblank_get(dev, pipe) == 0) v->inmodeset |= 0x2;
      }
      return 0;
    case DRM_POST_MODESET:
      if (v->inmodeset) {
        u32 flags;
        spin_lock_irqsave(&dev->vbl_lock, flags);
        drm_vblank_reset_timestamp(dev, pipe);
        spin_unlock_irqrestore(&dev->vbl_lock, flags);
        // The put happens only if the matching get succeeded. Clearing the field afterwards makes
        // a second post-modeset call do nothing.
        if (v->inmodeset & 0x2) drm_vblank_put(dev, pipe);
        v->inmodeset = 0;
      }
      return 0;
    default:
      return -EINVAL;
  }
}

}  // namespace orv
