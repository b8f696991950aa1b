// Page flips of the legacy display blocks: the request pins the new buffer
// and takes its fences; the flip work waits for each fence without blocking,
// holds the flip back while the scanout is in the vblank before the target
// frame, then programs the address; the flip-done interrupt sends the event
// and queues the unpin of the old buffer.  Also the scanout position, the
// CRTC-to-vblank-type map, the set_config wrapper, suspend and resume.
#include "drivers/gpu/drm/dov/zeduve/zeduve_display_flip.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_display.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_crtc_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Null when there is no framebuffer or its first plane has no buffer object, so callers test the
// result instead of checking the framebuffer themselves.
zeduve_bo* fb_bo(drm_framebuffer* fb) { return fb && fb->obj[0] ? gem_to_zeduve_bo(fb->obj[0]) : nullptr; }

// Usable at any stage of setup: the work is zero-allocated, and dma_fence_put and kfree accept
// null, so an error before the fences were fetched can come through here too.
void put_fences(zeduve_flip_work* work) {
  dma_fence_put(work->excl);
  work->excl = nullptr;
  for (u32 i = 0; i < work->shared_count; i++) dma_fence_put(work->shared[i]);
  kfree(work->shared);
  work->shared = nullptr;
  work->shared_count = 0;
}

// Fence callbacks run in the signalling context with the fence lock held, so this only drops the
// reference that flip_handle_fence left to it and queues the flip work, which then starts again
// from its top.
void zeduve_display_flip_callback(dma_fence* f, dma_fence_cb* cb) {
  zeduve_flip_work* work = container_of(cb, zeduve_flip_work, cb);
  dma_fence_put(f);
  schedule_work(&work->flip_work.work);
}

// Takes the fence out of its slot; true when the flip now waits for it.
bool flip_handle_fence(zeduve_flip_work* work, dma_fence** f) {
  dma_fence* fence = *f;
  if (!fence) return false;
  *f = nullptr;
  // A nonzero return means the fence has already signalled and no callback was installed, so the
  // reference is dropped here. On zero the reference belongs to the callback. The work has a
  // single cb, which is enough because the flip waits for one fence at a time.
  if (!dma_fence_add_callback(fence, &work->cb, zeduve_display_flip_callback)) return true;
  dma_fence_put(fence);
  return false;
}

}  // namespace

// Runs first directly from the flip request, then again from the workqueue after each fence wait
// or delay. Every run starts at the top; fences already dealt with have empty slots and are passed
// over.
void zeduve_display_flip_work_func(work_struct* __work) {
  delayed_work* dw = to_delayed_work(__work);
  zeduve_flip_work* work = container_of(dw, zeduve_flip_work, flip_work);
  zeduve_device* adev = work->adev;
  drm_device* dev = adev_to_drm(adev);
  zeduve_crtc* zc = adev->mode_info.crtcs[work->crtc_id];
  drm_crtc* crtc = &zc->base;

  // Returning here ends this run with the status still PENDING; the fence callback queues the next
  // one.
  if (flip_handle_fence(work, &work->excl)) return;
  for (u32 i = 0; i < work->shared_count; ++i)
    if (flip_handle_fence(work, &work->shared[i])) return;

  // Wait until the vblank before the target frame is over.
  int vpos, hpos;
  // The flip waits only while the scanout is in vblank and the target count is still ahead. The
  // signed difference keeps this right across counter wrap: target 2 with counter 0xFFFFFFFF gives
  // 3, so it waits. With the target reached or passed the result is zero or negative and the flip
  // goes ahead.
  if (zc->enabled &&
      (zeduve_display_get_crtc_scanoutpos(dev, work->crtc_id, 0, &vpos, &hpos, nullptr, nullptr, &crtc->hwmode) &
       (DRM_SCANOUTPOS_VALID | DRM_SCANOUTPOS_IN_VBLANK)) == (DRM_SCANOUTPOS_VALID | DRM_SCANOUTPOS_IN_VBLANK) &&
      static_cast<s32>(work->target_vblank - zeduve_kms_get_vblank_counter(crtc)) > 0) {
    // Tries again after about a millisecond instead of sleeping in the worker.
    schedule_delayed_work(&work->flip_work, usecs_to_jiffies(1000));
    return;
  }

  unsigned long flags;
  // Programming the address and setting SUBMITTED happen under one hold of event_lock.
  // zeduve_display_flip_done takes the same lock, so a completion that arrives at once cannot find
  // the status still PENDING and be ignored.
  spin_lock_irqsave(&dev->event_lock, flags);
  if (adev->mode_info.funcs && adev->mode_info.funcs->page_flip)
    adev->mode_info.funcs->page_flip(adev, work->crtc_id, work->base, work->async);
  zc->pflip_status = ZEDUVE_FLIP_SUBMITTED;
  spin_unlock_irqrestore(&dev->event_lock, flags);
  DRM_DEBUG_DRIVER("crtc:%d[%p], pflip_stat:ZEDUVE_FLIP_SUBMITTED, work: %p,\n", zc->crtc_id,
                   static_cast<void*>(zc), static_cast<void*>(work));
}

// Last step of a completed flip, and the end of the work's life. The fence references were given
// up one by one in the flip work, so only the array that held them is left to free.
void zeduve_display_unpin_work_func(work_struct* __work) {
  zeduve_flip_work* work = container_of(__work, zeduve_flip_work, unpin_work);
  if (work->old_abo) {
    const int r = zeduve_bo_reserve(work->old_abo, true);
    if (r == 0) {
      zeduve_bo_unpin(work->old_abo);
      zeduve_bo_unreserve(work->old_abo);
    } else {
      DRM_ERROR("failed to reserve buffer after flip\n");
    }
  }
  zeduve_bo_unref(&work->old_abo);
  kfree(work->shared);
  kfree(work);
}

// Everything that can sleep or fail is done before the CRTC is claimed: allocation, pinning, GART
// binding and the fence snapshot. Only then is the flip published under event_lock. On success the
// work belongs to the flip path and is freed by the unpin work; on failure it is freed here.
int zeduve_display_crtc_page_flip_target(drm_crtc* crtc, drm_framebuffer* fb, drm_pending_vblank_event* event,
                                         u32 page_flip_flags, u32 target, drm_modeset_acquire_ctx*) {
  drm_device* dev = crtc->dev;
  zeduve_device* adev = drm_to_adev(dev);
  zeduve_crtc* zc = to_zeduve_crtc(crtc);
  zeduve_bo* new_abo = fb_bo(fb);
  if (!new_abo) return -EINVAL;

  auto* work = static_cast<zeduve_flip_work*>(kzalloc(sizeof(zeduve_flip_work), GFP_KERNEL));
  if (!work) return -ENOMEM;
  INIT_DELAYED_WORK(&work->flip_work, zeduve_display_flip_work_func);
  INIT_WORK(&work->unpin_work, zeduve_display_unpin_work_func);
  // Only stored here; zeduve_display_flip_done sends it, and the error paths leave it alone.
  work->event = event;
  work->adev = adev;
  work->crtc_id = zc->crtc_id;
  work->async = (page_flip_flags & DRM_MODE_PAGE_FLIP_ASYNC) != 0;

  // The buffer scanned out now is released after the flip.
  work->old_abo = zeduve_bo_ref(fb_bo(crtc->primary ? crtc->primary->fb : nullptr));

  int r = zeduve_bo_reserve(new_abo, false);
  if (r) {
    // Lets a system call interrupted by a signal be restarted rather than fail with -EINTR.
    if (r == -EINTR) r = -ERESTARTSYS;
    DRM_ERROR("failed to reserve new abo buffer before flip\n");
    goto cleanup;
  }
  // A virtual display scans nothing out, so its buffers are not pinned here and work->base keeps
  // the zero from kzalloc.
  if (!adev->enable_virtual_display) {
    r = zeduve_bo_pin(new_abo, zeduve_display_supported_domains(adev, new_abo->flags));
    if (r) {
      DRM_ERROR("failed to pin new abo buffer before flip\n");
      goto unreserve;
    }
  }
  r = zeduve_ttm_alloc_gart(&new_abo->tbo);
  if (r) {
    DRM_ERROR("%p bind failed\n", static_cast<void*>(new_abo));
    goto unpin;
  }
  // Taken while the reservation is held, so the set of fences cannot change during the copy. The
  // work gets its own references, which is why the buffer can be unreserved before the fences
  // signal.
  r = dma_resv_get_fences(new_abo->tbo.base.resv, &work->excl, &work->shared_count, &work->shared);
  if (r) {
    DRM_ERROR("failed to get fences for buffer\n");
    goto unpin;
  }
  zeduve_bo_unreserve(new_abo);

  if (!adev->enable_virtual_display) work->base = zeduve_bo_gpu_offset(new_abo);
  // Converts the target from the DRM vblank count to the hardware counter that the flip work
  // compares with. For example, target 105 at DRM count 104 and hardware count 5000 gives 5001.
  // Unsigned arithmetic keeps the sum right when either counter wraps.
  work->target_vblank =
      target - static_cast<u32>(drm_crtc_vblank_count(crtc)) + zeduve_kms_get_vblank_counter(crtc);

  {
    unsigned long flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    // The CRTC has one pflip_works slot, so a second flip is refused with -EBUSY until the first
    // has completed and set the status back to NONE.
    if (zc->pflip_status != ZEDUVE_FLIP_NONE) {
      DRM_DEBUG_DRIVER("flip queue: crtc already busy\n");
      spin_unlock_irqrestore(&dev->event_lock, flags);
      r = -EBUSY;
      goto pflip_cleanup;
    }
    zc->pflip_status = ZEDUVE_FLIP_PENDING;
    zc->pflip_works = work;
    DRM_DEBUG_DRIVER("crtc:%d[%p], pflip_stat:ZEDUVE_FLIP_PENDING, work: %p,\n", zc->crtc_id,
                     static_cast<void*>(zc), static_cast<void*>(work));
    // Switched only once the flip is accepted, and after old_abo was taken from the previous
    // value; a refused flip leaves the old framebuffer current.
    crtc->primary->fb = fb;
    spin_unlock_irqrestore(&dev->event_lock, flags);
  }
  // Called directly, so with no unsignalled fence and no vblank to wait out, the address is
  // programmed before the request returns.
  zeduve_display_flip_work_func(&work->flip_work.work);
  return 0;

// The reservation was already released on this path, so it has to be taken again before the pin
// can be dropped. The labels below undo the setup steps in reverse order.
pflip_cleanup:
  if (zeduve_bo_reserve(new_abo, true)) {
    DRM_ERROR("failed to reserve new abo in error path\n");
    goto cleanup;
  }
unpin:
  if (!adev->enable_virtual_display) zeduve_bo_unpin(new_abo);
unreserve:
  zeduve_bo_unreserve(new_abo);
cleanup:
  zeduve_bo_unref(&work->old_abo);
  put_fences(work);
  kfree(work);
  return r;
}

// Completes a submitted flip and returns true; an interrupt with no flip in SUBMITTED state
// changes nothing and returns false.
bool zeduve_display_flip_done(zeduve_device* adev, zeduve_crtc* zc) {
  drm_device* dev = adev_to_drm(adev);
  unsigned long flags;
  spin_lock_irqsave(&dev->event_lock, flags);
  if (zc->pflip_status != ZEDUVE_FLIP_SUBMITTED) {
    DRM_DEBUG_DRIVER("zeduve_crtc->pflip_status = %d != ZEDUVE_FLIP_SUBMITTED(%d)\n", zc->pflip_status,
                     ZEDUVE_FLIP_SUBMITTED);
    spin_unlock_irqrestore(&dev->event_lock, flags);
    return false;
  }
  zeduve_flip_work* works = zc->pflip_works;
  // Status and slot are cleared under the lock before the event goes out, so whoever reacts to the
  // event finds the CRTC free for the next flip.
  zc->pflip_status = ZEDUVE_FLIP_NONE;
  zc->pflip_works = nullptr;
  if (works && works->event) drm_crtc_send_vblank_event(&zc->base, works->event);
  spin_unlock_irqrestore(&dev->event_lock, flags);
  drm_crtc_vblank_put(&zc->base);
  // Unpinning has to reserve the old buffer, which may sleep, so it is left to a work item instead
  // of being done in the interrupt.
  if (works) schedule_work(&works->unpin_work);
  return true;
}

// --- Scanout position -------------------------------------------------------------------

int zeduve_display_get_crtc_scanoutpos(drm_device* dev, unsigned int pipe, unsigned int flags, int* vpos, int* hpos,
                                       s64* stime, s64* etime, const drm_display_mode* mode) {
  zeduve_device* adev = drm_to_adev(dev);
  // The position outputs are not written on this return, so a caller must test the returned flags
  // before reading them.
  if (pipe >= ZEDUVE_MAX_CRTCS || !adev->mode_info.crtcs[pipe]) return 0;
  zeduve_crtc* zc = adev->mode_info.crtcs[pipe];
  u32 vbl = 0, position = 0;
  int ret = 0;

  if (stime) *stime = ktime_get();
  const zeduve_display_funcs* f = adev->mode_info.funcs;
  if (f && f->page_flip_get_scanoutpos && f->page_flip_get_scanoutpos(adev, static_cast<int>(pipe), &vbl, &position) == 0)
    ret |= DRM_SCANOUTPOS_VALID;
  if (etime) *etime = ktime_get();

  *vpos = static_cast<int>(position & 0x1fff);
  *hpos = static_cast<int>((position >> 16) & 0x1fff);

  int vbl_start, vbl_end;
  if (vbl > 0) {
    ret |= DRM_SCANOUTPOS_ACCURATE;
    vbl_start = static_cast<int>(vbl & 0x1fff);
    vbl_end = static_cast<int>((vbl >> 16) & 0x1fff);
  } else {
    vbl_start = mode->crtc_v_display;
    vbl_end = 0;
  }

  // Must come before the lead lines are subtracted: hpos then measures from the real vblank start,
  // while vpos below measures from the early one. zeduve_kms_get_vblank_counter needs both
  // distances.
  if (flags & GET_DISTANCE_TO_VBLANKSTART) *hpos = *vpos - vbl_start;
  if (!(flags & USE_REAL_VBLANKSTART)) vbl_start -= static_cast<int>(zc->lb_vblank_lead_lines);

  bool in_vbl = true;
  if (*vpos < vbl_start && *vpos >= vbl_end) in_vbl = false;
  if (in_vbl) ret |= DRM_SCANOUTPOS_IN_VBLANK;

  if (flags & GET_DISTANCE_TO_VBLANKSTART) {
    *vpos -= vbl_start;
    return ret;
  }
  if (in_vbl && *vpos >= vbl_start) {
    const int vtotal = mode->crtc_v_total;
    *vpos = *vpos < vtotal ? *vpos - vtotal : 0;
  }
  *vpos -= vbl_end;
  return ret;
}

// Reduces the flag word to whether the position is valid; accuracy and vblank state are dropped.
bool zeduve_crtc_get_scanout_position(drm_crtc* crtc, bool, int* vpos, int* hpos, s64* stime, s64* etime,
                                      const drm_display_mode* mode) {
  return (zeduve_display_get_crtc_scanoutpos(crtc->dev, drm_crtc_index(crtc), 0, vpos, hpos, stime, etime, mode) &
          DRM_SCANOUTPOS_VALID) != 0;
}

u32 zeduve_kms_get_vblank_counter(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  const zeduve_display_funcs* f = adev->mode_info.funcs;
  const unsigned int pipe = drm_crtc_index(crtc);
  if (pipe >= static_cast<unsigned int>(adev->mode_info.num_crtc)) {
    DRM_ERROR("Invalid crtc %u\n", pipe);
    return static_cast<u32>(-EINVAL);
  }
  if (!f || !f->vblank_get_counter) return 0;
  if (!f->page_flip_get_scanoutpos) return f->vblank_get_counter(adev, static_cast<int>(pipe));
  if (!adev->mode_info.crtcs[pipe]) {
    DRM_DEBUG_VBL("NULL mode info! Returned count may be wrong.\n");
    return f->vblank_get_counter(adev, static_cast<int>(pipe));
  }
  // The hardware count steps at the real vblank start, the vblank
  // interrupt fires the lead lines before it: between the two, the count
  // of the frame whose vblank has begun is the next one.
  int vpos, hpos;
  u32 count;
  int stat;
  // Repeats until the count is the same before and after the position query, so that position and
  // count belong to the same frame.
  do {
    count = f->vblank_get_counter(adev, static_cast<int>(pipe));
    stat = zeduve_display_get_crtc_scanoutpos(crtc->dev, pipe, GET_DISTANCE_TO_VBLANKSTART, &vpos, &hpos, nullptr,
                                              nullptr, &crtc->hwmode);
  } while (count != f->vblank_get_counter(adev, static_cast<int>(pipe)));
  if ((stat & (DRM_SCANOUTPOS_VALID | DRM_SCANOUTPOS_ACCURATE)) != (DRM_SCANOUTPOS_VALID | DRM_SCANOUTPOS_ACCURATE)) {
    DRM_DEBUG_VBL("Query failed! stat %d\n", stat);
    return count;
  }
  DRM_DEBUG_VBL("crtc %d: dist from vblank start %d\n", static_cast<int>(pipe), vpos);
  if (vpos >= 0 && hpos < 0) count++;
  return count;
}

// The enable_vblank and disable_vblank slots: an enable reference on the
// CRTC's vblank interrupt type.
int zeduve_kms_enable_vblank(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  const int type = zeduve_display_crtc_idx_to_irq_type(adev, static_cast<int>(drm_crtc_index(crtc)));
  return zeduve_irq_get(adev, &adev->crtc_irq, static_cast<u32>(type));
}

void zeduve_kms_disable_vblank(drm_crtc* crtc) {
  zeduve_device* adev = drm_to_adev(crtc->dev);
  const int type = zeduve_display_crtc_idx_to_irq_type(adev, static_cast<int>(drm_crtc_index(crtc)));
  (void)zeduve_irq_put(adev, &adev->crtc_irq, static_cast<u32>(type));
}

// Any index outside the device's CRTCs or the fixed table maps to 255, which is no CRTC's vblank
// type.
int zeduve_display_crtc_idx_to_irq_type(zeduve_device* adev, int crtc) {
  if (crtc < 0 || crtc >= adev->mode_info.num_crtc) return 255;
  if (crtc >= ZEDUVE_MAX_CRTCS) return 255;
  return crtc;   // vblank types 0-5 follow the CRTC index
}

// --- set_config, suspend and resume ----------------------------------------------------------

int zeduve_display_crtc_set_config(drm_mode_set* set, drm_modeset_acquire_ctx* ctx) {
  if (!set || !set->crtc) return -EINVAL;
  drm_device* dev = set->crtc->dev;
  const int ret = drm_crtc_helper_set_config(set, ctx);
  bool active = false;
  drm_crtc* crtc;
  // Looks at every CRTC after the helper has run, whatever it returned, because the flag describes
  // the whole device and not just the CRTC in this request.
  drm_for_each_crtc(crtc, dev) if (crtc->enabled) active = true;
  drm_to_adev(dev)->have_disp_power_ref = active;
  return ret;
}

namespace {
// False means the reservation failed and the buffer is still pinned, so the caller must not record
// the pin as dropped.
bool unpin_reserved(zeduve_bo* bo) {
  if (zeduve_bo_reserve(bo, true) != 0) return false;
  zeduve_bo_unpin(bo);
  zeduve_bo_unreserve(bo);
  return true;
}
}  // namespace

// Connectors are switched off first, so the displays are down before the buffers behind them lose
// their pins.
int zeduve_display_suspend_helper(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  drm_modeset_lock_all(dev);
  drm_connector* connector;
  list_for_each_entry(connector, &dev->mode_config.connector_list, head)
      (void)drm_crtc_helper_connector_dpms(connector, DRM_MODE_DPMS_OFF);
  drm_modeset_unlock_all(dev);

  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    zeduve_crtc* zc = to_zeduve_crtc(crtc);
    if (zc->cursor_bo && !adev->enable_virtual_display) (void)unpin_reserved(gem_to_zeduve_bo(zc->cursor_bo));
    zeduve_bo* robj = fb_bo(crtc->primary ? crtc->primary->fb : nullptr);
    // The unpin is the last condition, so the flag is set only when a pin was really dropped.
    // Testing the flag first keeps a repeated suspend from unpinning the same framebuffer twice.
    if (robj && !zeduve_fbdev_robj_is_fb(adev, robj) && !zc->fb_pin_dropped && unpin_reserved(robj))
      zc->fb_pin_dropped = true;
  }
  return 0;
}

// Cursors are pinned again before any mode is restored; fb_pin_dropped is left as suspend set it.
int zeduve_display_resume_helper(zeduve_device* adev) {
  drm_device* dev = adev_to_drm(adev);
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    zeduve_crtc* zc = to_zeduve_crtc(crtc);
    if (!zc->cursor_bo || adev->enable_virtual_display) continue;
    zeduve_bo* abo = gem_to_zeduve_bo(zc->cursor_bo);
    if (zeduve_bo_reserve(abo, true) != 0) continue;
    const int r = zeduve_bo_pin(abo, ZEDUVE_GEM_DOMAIN_VRAM);
    if (r) DRM_ERROR("zeduve: Failed to pin cursor BO (%d)\n", r);
    // Read again because an unpinned buffer may have moved, and pinning can place it at a
    // different VRAM address.
    zc->cursor_addr = zeduve_bo_gpu_offset(abo);
    zeduve_bo_unreserve(abo);
  }
  // This helper takes the modeset locks itself, so they are acquired here only after it returns,
  // for the DPMS loop. Modes come back first, then the connectors are switched on.
  drm_crtc_helper_resume_force_mode(dev);
  drm_modeset_lock_all(dev);
  drm_connector* connector;
  list_for_each_entry(connector, &dev->mode_config.connector_list, head)
      (void)drm_crtc_helper_connector_dpms(connector, DRM_MODE_DPMS_ON);
  drm_modeset_unlock_all(dev);
  return 0;
}

}  // namespace orv
