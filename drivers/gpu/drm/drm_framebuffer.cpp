// Framebuffers: initialisation as counted mode objects, lookup, the checks
// of a caller's framebuffer record, removal from active use, and the
// framebuffer requests.
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_gem.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/workqueue.h"

namespace orv {

namespace {

// The six-digit fraction of a 16.16 value.
unsigned int frac16(u32 v) { return ((v & 0xffff) * 15625) >> 10; }

// Runs when the last reference is dropped, as drm_framebuffer_init registers it as the release
// function. The driver's destroy comes last, and fb must not be used after it.
void drm_framebuffer_free(kref* kref) {
  drm_framebuffer* fb = container_of(kref, drm_framebuffer, base.refcount);
  drm_device* dev = fb->dev;
  // The id may already be gone through drm_framebuffer_unregister_private.
  drm_mode_object_unregister(dev, &fb->base);
  fb->funcs->destroy(fb);
}

}  // namespace

// The source values are 16.16 fixed point, so the framebuffer size is shifted to match. With a
// width of 1920 and src_w of 1280.0, src_x may be at most 640.0; anything above gives -ENOSPC.
// Testing src_w first keeps the subtraction from going below zero.
int drm_framebuffer_check_src_coords(u32 src_x, u32 src_y, u32 src_w, u32 src_h, const drm_framebuffer* fb) {
  const u32 fb_width = fb->width << 16;
  const u32 fb_height = fb->height << 16;
  // The source lies inside the framebuffer (compared without overflow).
  if (src_w > fb_width || src_x > fb_width - src_w || src_h > fb_height || src_y > fb_height - src_h) {
    DRM_DEBUG_KMS("Invalid source coordinates %u.%06ux%u.%06u+%u.%06u+%u.%06u (fb %ux%u)\n", src_w >> 16,
                  frac16(src_w), src_h >> 16, frac16(src_h), src_x >> 16, frac16(src_x), src_y >> 16,
                  frac16(src_y), fb->width, fb->height);
    return -ENOSPC;
  }
  return 0;
}

// The caller must have set fb->dev and fb->format already. On success fb holds one reference,
// which belongs to the creator; on failure it is on no device list and has not been counted.
int drm_framebuffer_init(drm_device* dev, drm_framebuffer* fb, const drm_framebuffer_funcs* funcs) {
  if (WARN_ON_ONCE(fb->dev != dev || !fb->format)) return -EINVAL;
  INIT_LIST_HEAD(&fb->filp_head);
  fb->funcs = funcs;
  get_task_comm(fb->comm, sizeof(fb->comm), current_task());
  // Adding the object with false leaves its registration to the last step, after the list entry
  // and the counter are in place.
  const int ret = __drm_mode_object_add(dev, &fb->base, DRM_MODE_OBJECT_FB, false, drm_framebuffer_free);
  if (ret) return ret;
  mutex_lock(&dev->mode_config.fb_lock);
  dev->mode_config.num_fb++;
  list_add(&fb->head, &dev->mode_config.fb_list);
  mutex_unlock(&dev->mode_config.fb_lock);
  drm_mode_object_register(dev, &fb->base);
  return 0;
}

// A framebuffer that is found comes with a reference, which every caller here gives back with
// drm_framebuffer_put.
drm_framebuffer* drm_framebuffer_lookup(drm_device* dev, drm_file* file, u32 id) {
  drm_mode_object* obj = __drm_mode_object_find(dev, file, id, DRM_MODE_OBJECT_FB);
  return obj ? obj_to_fb(obj) : nullptr;
}

// Takes away only the id; references stay as they are, and the release function copes with an id
// that is already gone. Null is accepted.
void drm_framebuffer_unregister_private(drm_framebuffer* fb) {
  if (!fb) return;
  drm_mode_object_unregister(fb->dev, &fb->base);
}

// Undoes the list entry and the count made by drm_framebuffer_init, under the same lock. It
// neither drops references nor frees memory.
void drm_framebuffer_cleanup(drm_framebuffer* fb) {
  drm_device* dev = fb->dev;
  mutex_lock(&dev->mode_config.fb_lock);
  list_del(&fb->head);
  dev->mode_config.num_fb--;
  mutex_unlock(&dev->mode_config.fb_lock);
}

// Plane 0 has the full width, and later planes are divided by hsub, rounding up: width 5 with hsub
// 2 gives (5 + 1) / 2 = 3. A plane the format lacks gives 0.
int drm_framebuffer_plane_width(int width, const drm_framebuffer* fb, int plane) {
  if (plane >= fb->format->num_planes) return 0;
  if (plane == 0) return width;
  return (width + fb->format->hsub - 1) / fb->format->hsub;
}

int drm_framebuffer_plane_height(int height, const drm_framebuffer* fb, int plane) {
  if (plane >= fb->format->num_planes) return 0;
  if (plane == 0) return height;
  return (height + fb->format->vsub - 1) / fb->format->vsub;
}

namespace {

// Judges the caller's record before a driver sees it: first the values common to all planes, then
// each plane the format uses, then the leftover slots up to four. It changes nothing and returns 0
// or a negative error.
int framebuffer_check(drm_device* dev, const drm_mode_fb_cmd2* r) {
  const drm_mode_config* config = &dev->mode_config;
  if (r->flags & ~(DRM_MODE_FB_INTERLACED | DRM_MODE_FB_MODIFIERS)) {
    DRM_DEBUG_KMS("bad framebuffer flags 0x%08x\n", r->flags);
    return -EINVAL;
  }
  // Widening to s64 keeps a huge unsigned width positive: 0xffffffff stays above max_width instead
  // of turning into -1.
  if (static_cast<s64>(r->width) < config->min_width || static_cast<s64>(r->width) > config->max_width) {
    DRM_DEBUG_KMS("bad framebuffer width %d, should be >= %d && <= %d\n", static_cast<int>(r->width),
                  config->min_width, config->max_width);
    return -EINVAL;
  }
  if (static_cast<s64>(r->height) < config->min_height || static_cast<s64>(r->height) > config->max_height) {
    DRM_DEBUG_KMS("bad framebuffer height %d, should be >= %d && <= %d\n", static_cast<int>(r->height),
                  config->min_height, config->max_height);
    return -EINVAL;
  }
  if ((r->flags & DRM_MODE_FB_MODIFIERS) && !config->allow_fb_modifiers) {
    DRM_DEBUG_KMS("driver does not support fb modifiers\n");
    return -EINVAL;
  }
  // The quiet lookup comes first, so that an unknown code from the caller does not reach the
  // WARN_ON in drm_format_info_lookup.
  if (!__drm_format_info(r->pixel_format)) {
    DRM_DEBUG_KMS("bad framebuffer format %p4cc\n", &r->pixel_format);
    return -EINVAL;
  }
  // Tested apart from the range above, which lets zero through when min_width is 0.
  if (r->width == 0) {
    DRM_DEBUG_KMS("bad framebuffer width %u\n", r->width);
    return -EINVAL;
  }
  if (r->height == 0) {
    DRM_DEBUG_KMS("bad framebuffer height %u\n", r->height);
    return -EINVAL;
  }
  // From here on the record may be the driver's own, so plane count and block sizes can differ
  // from the table's entry.
  const drm_format_info* info = drm_get_format_info(dev, r);
  if (!info) return -EINVAL;
  int i;
  for (i = 0; i < info->num_planes; i++) {
    // Size of this plane in its own samples. For NV12 at 1920x1080, plane 1 is 960x540 with 2
    // bytes per sample, so its smallest pitch is again 1920.
    const u32 width = i == 0 ? r->width : (r->width + info->hsub - 1) / info->hsub;
    const u32 height = i == 0 ? r->height : (r->height + info->vsub - 1) / info->vsub;
    const unsigned int block_size = info->char_per_block[i];
    const u64 min_pitch = drm_format_min_pitch(info, i, width);
    // A block size of 0 gives no bytes per line to check, so such a format is accepted only with a
    // modifier other than linear.
    if (!block_size && r->modifier[i] == DRM_FORMAT_MOD_LINEAR) {
      DRM_DEBUG_KMS("Format requires non-linear modifier for plane %d\n", i);
      return -EINVAL;
    }
    if (!r->handles[i]) {
      DRM_DEBUG_KMS("no buffer object handle for plane %d\n", i);
      return -EINVAL;
    }
    // The caller's pitch, height and offset must describe a buffer that 32
    // bits can address.
    if (min_pitch > 0xffffffffull) return -ERANGE;
    // The sum is done in 64 bits; in 32 bits a large pitch could wrap to a small total and pass.
    if (u64{height} * r->pitches[i] + r->offsets[i] > 0xffffffffull) return -ERANGE;
    // With a block size of 0 the smallest pitch is 0 as well, so the pitch is left unchecked here.
    if (block_size && r->pitches[i] < min_pitch) {
      DRM_DEBUG_KMS("bad pitch %u for plane %d\n", r->pitches[i], i);
      return -EINVAL;
    }
    // A modifier counts only when the flag announces it; a stray value is refused rather than
    // ignored.
    if (r->modifier[i] && !(r->flags & DRM_MODE_FB_MODIFIERS)) {
      DRM_DEBUG_KMS("bad fb modifier %llu for plane %d\n", static_cast<unsigned long long>(r->modifier[i]), i);
      return -EINVAL;
    }
    // All planes must carry the same modifier, as a framebuffer stores just one, which
    // drm_mode_getfb2_ioctl reports for each plane.
    if ((r->flags & DRM_MODE_FB_MODIFIERS) && r->modifier[i] != r->modifier[0]) {
      DRM_DEBUG_KMS("bad fb modifier %llu for plane %d\n", static_cast<unsigned long long>(r->modifier[i]), i);
      return -EINVAL;
    }
    // Width and height are those of the current plane, so the chroma plane must fit as well: a
    // luma width of 256 leaves 128 chroma samples and passes, while 128 leaves 64 and is refused.
    if (r->modifier[i] == DRM_FORMAT_MOD_SAMSUNG_64_32_TILE) {
      // NV12 in 64x32 tiles: whole tiles only.
      if (r->pixel_format != DRM_FORMAT_NV12 || width % 128 || height % 32 || r->pitches[i] % 128) {
        DRM_DEBUG_KMS("bad modifier data for plane %d\n", i);
        return -EINVAL;
      }
    }
  }
  // i carries on from the loop above, so this covers exactly the slots that the format does not
  // use.
  for (; i < 4; i++) {
    if (r->modifier[i]) {
      DRM_DEBUG_KMS("non-zero modifier for unused plane %d\n", i);
      return -EINVAL;
    }
    // Without modifiers stale values of unused planes are tolerated.
    if (!(r->flags & DRM_MODE_FB_MODIFIERS)) continue;
    if (r->handles[i]) {
      DRM_DEBUG_KMS("buffer object handle for unused plane %d\n", i);
      return -EINVAL;
    }
    if (r->pitches[i]) {
      DRM_DEBUG_KMS("non-zero pitch for unused plane %d\n", i);
      return -EINVAL;
    }
    if (r->offsets[i]) {
      DRM_DEBUG_KMS("non-zero offset for unused plane %d\n", i);
      return -EINVAL;
    }
  }
  return 0;
}

}  // namespace

// Reports failure through an error pointer, so callers test with IS_ERR and not for null. The
// check runs before fb_create, which lets drivers rely on pitches, offsets and modifiers that
// passed it.
drm_framebuffer* drm_internal_framebuffer_create(drm_device* dev, const drm_mode_fb_cmd2* r, drm_file* file) {
  const int ret = framebuffer_check(dev, r);
  if (ret) return ERR_PTR<drm_framebuffer>(ret);
  if (!dev->mode_config.funcs || !dev->mode_config.funcs->fb_create) return ERR_PTR<drm_framebuffer>(-ENOSYS);
  drm_framebuffer* fb = dev->mode_config.funcs->fb_create(dev, file, r);
  if (IS_ERR(fb)) {
    DRM_DEBUG_KMS("could not create framebuffer\n");
    return fb;
  }
  return fb;
}

// Creates the framebuffer, writes its id back into the caller's record and links it into the
// file's list. From there it leaves through drm_mode_rmfb or drm_fb_release.
int drm_mode_addfb2(drm_device* dev, void* data, drm_file* file) {
  auto* r = static_cast<drm_mode_fb_cmd2*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_framebuffer* fb = drm_internal_framebuffer_create(dev, r, file);
  if (IS_ERR(fb)) return static_cast<int>(PTR_ERR(fb));
  DRM_DEBUG_KMS("[FB:%d]\n", fb->base.id);
  r->fb_id = fb->base.id;
  // The file's list now owns the creation reference.
  mutex_lock(&file->fbs_lock);
  list_add(&fb->filp_head, &file->fbs);
  mutex_unlock(&file->fbs_lock);
  return 0;
}

int drm_mode_addfb2_ioctl(drm_device* dev, void* data, drm_file* file) { return drm_mode_addfb2(dev, data, file); }

// Old request with bpp and depth, translated into the newer record and passed on. A pair without a
// matching format gives -EINVAL.
int drm_mode_addfb(drm_device* dev, drm_mode_fb_cmd* or_, drm_file* file) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  // Zeroed first, so flags, offsets, modifiers and planes 1 to 3 are empty and pass the checks for
  // unused values.
  drm_mode_fb_cmd2 r{};
  r.pixel_format = drm_driver_legacy_fb_format(dev, or_->bpp, or_->depth);
  if (r.pixel_format == 0) {
    DRM_DEBUG("bad {bpp:%d, depth:%d}\n", or_->bpp, or_->depth);
    return -EINVAL;
  }
  r.fb_id = or_->fb_id;
  r.width = or_->width;
  r.height = or_->height;
  r.pitches[0] = or_->pitch;
  r.handles[0] = or_->handle;
  const int ret = drm_mode_addfb2(dev, &r, file);
  if (ret) return ret;
  // The id is handed back only on success; after an error the caller's record is unchanged.
  or_->fb_id = r.fb_id;
  return 0;
}

int drm_mode_addfb_ioctl(drm_device* dev, void* data, drm_file* file) {
  return drm_mode_addfb(dev, static_cast<drm_mode_fb_cmd*>(data), file);
}

namespace {

// Lives on the stack of remove_on_work and carries the framebuffers to the worker, linked through
// their filp_head.
struct drm_mode_rmfb_work {
  work_struct work;
  list_head fbs;
};

void drm_mode_rmfb_work_fn(work_struct* w) {
  auto* arg = container_of(w, drm_mode_rmfb_work, work);
  while (!list_empty(&arg->fbs)) {
    drm_framebuffer* fb = list_first_entry(&arg->fbs, drm_framebuffer, filp_head);
    DRM_DEBUG("Removing [FB:%d] from all active usage due to RMFB ioctl\n", fb->base.id);
    // Must come before the removal: drm_framebuffer_remove warns about a framebuffer that is still
    // linked, and it drops the list's reference, after which fb may be gone.
    list_del_init(&fb->filp_head);
    drm_framebuffer_remove(fb);
  }
}

// Removal from active use runs on the system queue, so that the caller
// cannot be stopped halfway; the caller waits for it.
void remove_on_work(list_head* fbs) {
  drm_mode_rmfb_work arg;
  INIT_WORK(&arg.work, drm_mode_rmfb_work_fn);
  INIT_LIST_HEAD(&arg.fbs);
  // Moves all entries over and leaves the caller's list empty. No lock is taken, so fbs must be
  // private to the caller, as it is in both uses here.
  list_splice_init(fbs, &arg.fbs);
  schedule_work(&arg.work);
  // arg is on this stack, so the function must not return before the worker has finished with it.
  flush_work(&arg.work);
}

}  // namespace

// Removes a framebuffer that this file created. Two references matter here: the one from the
// lookup, and the one owned by the file's list, which this function takes over and gives up.
int drm_mode_rmfb(drm_device* dev, u32 fb_id, drm_file* file) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_framebuffer* fb = drm_framebuffer_lookup(dev, file, fb_id);
  if (!fb) return -ENOENT;
  mutex_lock(&file->fbs_lock);
  drm_framebuffer* fbl;
  bool found = false;
  // The lookup alone does not show that the framebuffer belongs to this file. One that is not on
  // the file's list is answered with -ENOENT, as if the id did not exist.
  list_for_each_entry(fbl, &file->fbs, filp_head) {
    if (fb == fbl) {
      found = true;
      break;
    }
  }
  if (!found) {
    mutex_unlock(&file->fbs_lock);
    drm_framebuffer_put(fb);
    return -ENOENT;
  }
  list_del_init(&fb->filp_head);
  mutex_unlock(&file->fbs_lock);
  // The caller now holds the list's reference.
  drm_framebuffer_put(fb);
  // A count above 1 means that something besides this reference, such as a plane, still uses the
  // framebuffer, so it has to be removed from use first. Otherwise dropping the reference is
  // enough.
  if (drm_framebuffer_read_refcount(fb) > 1) {
    LIST_HEAD(fbs);
    // filp_head was reset by list_del_init above, so it can link fb into this local list. The
    // worker then drops the reference.
    list_add_tail(&fb->filp_head, &fbs);
    remove_on_work(&fbs);
  } else {
    drm_framebuffer_put(fb);
  }
  return 0;
}

int drm_mode_rmfb_ioctl(drm_device* dev, void* data, drm_file* file) {
  return drm_mode_rmfb(dev, *static_cast<u32*>(data), file);
}

// Switches off every plane that shows the framebuffer in one transaction; a
// check that refuses a CRTC left without its primary plane (-22) is retried
// once with those CRTCs switched off too.  Errors are only reported.
static void atomic_remove_fb(drm_framebuffer* fb) {
  drm_device* dev = fb->dev;
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) {
    WARN(true, "atomic remove_fb failed with %i\n", -ENOMEM);
    return;
  }
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  state->acquire_ctx = &ctx;
  bool disable_crtcs = false;
  int ret;
retry:
  ret = 0;
  {
    u32 plane_mask = 0;
    drm_plane* plane;
    drm_for_each_plane(plane, dev) {
      // The plane's lock is needed before plane->state is read. A possible -EDEADLK from here is
      // handled at unlock.
      ret = drm_modeset_lock(&plane->mutex, &ctx);
      if (ret) goto unlock;
      if (plane->state->fb != fb) continue;
      drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
      if (IS_ERR(plane_state)) {
        ret = static_cast<int>(PTR_ERR(plane_state));
        goto unlock;
      }
      // Only on the second pass, and only for a CRTC whose primary plane shows fb; a CRTC that
      // shows it on an overlay plane alone keeps running.
      if (disable_crtcs && plane_state->crtc && plane_state->crtc->primary == plane) {
        drm_crtc* crtc = plane_state->crtc;
        DRM_DEBUG_KMS("Disabling [CRTC:%d:%s] because [FB:%d] is removed\n", crtc->base.id, crtc->name,
                      fb->base.id);
        // Brings the CRTC's connectors into the transaction, so that the loop below can unlink
        // them. A CRTC without a mode must not keep connectors.
        ret = drm_atomic_add_affected_connectors(state, crtc);
        if (ret) goto unlock;
        drm_crtc_state* crtc_state = drm_atomic_get_existing_crtc_state(state, crtc);
        crtc_state->active = false;
        ret = drm_atomic_set_crtc_mode(crtc_state, nullptr);
        if (ret) goto unlock;
        for (int i = 0; i < state->num_connector; i++) {
          // Slots of the connector array can be empty, so they are skipped.
          if (!state->connectors[i].ptr) continue;
          ret = drm_atomic_link_connector_to_crtc(state->connectors[i].new_state, nullptr);
          if (ret) goto unlock;
        }
      }
      DRM_DEBUG_KMS("Disabling [PLANE:%d:%s] because [FB:%d] is removed\n", plane->base.id, plane->name,
                    fb->base.id);
      ret = drm_atomic_link_plane_to_crtc(plane_state, nullptr);
      if (ret) goto unlock;
      drm_atomic_set_plane_fb(plane_state, nullptr);
      // Records that at least one plane was changed. When no plane shows fb the mask stays 0, the
      // commit is skipped and ret is 0.
      plane_mask |= drm_plane_mask(plane);
    }
    if (plane_mask) ret = drm_atomic_commit(state);
  }
unlock:
  // Another task holds a lock in conflicting order. The collected states were read under locks
  // that the backoff gives up, so they are cleared before everything is gathered again.
  // disable_crtcs keeps its value.
  if (ret == -EDEADLK) {
    drm_atomic_state_clear(state);
    (void)drm_modeset_backoff(&ctx);
    goto retry;
  }
  // The locks in ctx stay held for this second pass. Because disable_crtcs is now set, another
  // -EINVAL falls through to the end instead of looping.
  if (ret == -EINVAL && !disable_crtcs) {
    drm_atomic_state_clear(state);
    disable_crtcs = true;
    goto retry;
  }
  // The success and error paths that end the retries both come through here: first the transaction
  // is released, then the locks under which it was built.
  drm_atomic_state_put(state);
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  if (ret) WARN(true, "atomic remove_fb failed with %i\n", ret);
}

// Takes fb out of use and consumes one reference of the caller, also when nothing was showing it.
// The caller must not touch fb afterwards unless it holds another reference. Null is ignored.
void drm_framebuffer_remove(drm_framebuffer* fb) {
  if (!fb) return;
  drm_device* dev = fb->dev;
  WARN_ON(!list_empty(&fb->filp_head));
  // With a single reference left, that of the caller, there is no user to switch off and the
  // modeset locks are not needed.
  if (drm_framebuffer_read_refcount(fb) > 1) {
    if (drm_drv_uses_atomic_modeset(dev)) {
      atomic_remove_fb(fb);
    } else {
      // Without atomic support there is no transaction: all modeset locks are held while each CRTC
      // and then each plane showing fb is switched off. The current framebuffer is read from
      // plane->fb here, not from a plane state.
      drm_modeset_lock_all(dev);
      drm_crtc* crtc;
      drm_for_each_crtc(crtc, dev) {
        if (crtc->primary && crtc->primary->fb == fb) {
          DRM_DEBUG_KMS("Disabling [CRTC:%d:%s] because [FB:%d] is removed\n", crtc->base.id, crtc->name,
                        fb->base.id);
          if (drm_crtc_force_disable(crtc)) DRM_ERROR("failed to reset crtc %p when fb was deleted\n", crtc);
        }
      }
      drm_plane* plane;
      drm_for_each_plane(plane, dev) {
        if (plane->fb == fb) {
          DRM_DEBUG_KMS("Disabling [PLANE:%d:%s] because [FB:%d] is removed\n", plane->base.id, plane->name,
                        fb->base.id);
          drm_plane_force_disable(plane);
        }
      }
      drm_modeset_unlock_all(dev);
    }
  }
  drm_framebuffer_put(fb);
}

// Gives up all framebuffers of a file at its release. fbs_lock is not taken, so no other request
// may be using this file's list by now.
void drm_fb_release(drm_file* priv) {
  LIST_HEAD(arg);
  drm_framebuffer *fb, *tfb;
  // Framebuffers still used elsewhere are removed from use on the work item;
  // the others go at once.
  list_for_each_entry_safe(fb, tfb, &priv->fbs, filp_head) {
    // Entries leave the list in both branches, which is why the loop uses the safe iterator. Those
    // moved to arg keep the list's reference until the worker drops it.
    if (drm_framebuffer_read_refcount(fb) > 1) {
      list_move_tail(&fb->filp_head, &arg);
    } else {
      list_del_init(&fb->filp_head);
      drm_framebuffer_put(fb);
    }
  }
  if (!list_empty(&arg)) remove_on_work(&arg);
}

// Old query that describes a framebuffer by bpp and depth. The reference from the lookup is held
// until out, as the fields are read from fb.
int drm_mode_getfb(drm_device* dev, void* data, drm_file* file) {
  auto* r = static_cast<drm_mode_fb_cmd*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_framebuffer* fb = drm_framebuffer_lookup(dev, file, r->fb_id);
  if (!fb) return -ENOENT;
  int ret = 0;
  // The old record has room for one pitch and one handle, so formats with more planes are refused.
  if (fb->format->num_planes != 1) {
    ret = -EINVAL;
    goto out;
  }
  if (!fb->funcs->create_handle) {
    ret = -ENODEV;
    goto out;
  }
  r->height = fb->height;
  r->width = fb->width;
  r->depth = fb->format->depth;
  // Bits per pixel including padding: XRGB8888 has 4 bytes, so it reports bpp 32 beside depth 24.
  r->bpp = 8u * fb->format->char_per_block[0];
  r->pitch = fb->pitches[0];
  // Handles only for the current master or the privileged caller.
  if (drm_is_current_master(file) || drm_file_is_privileged(file)) {
    unsigned int handle = 0;
    ret = fb->funcs->create_handle(fb, file, &handle);
    r->handle = handle;
  } else {
    r->handle = 0;
  }
out:
  drm_framebuffer_put(fb);
  return ret;
}

// Newer query that reports the format code and each plane's pitch, offset and modifier, and gives
// handles only to the current master or a privileged caller.
int drm_mode_getfb2_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* r = static_cast<drm_mode_fb_cmd2*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EINVAL;
  drm_framebuffer* fb = drm_framebuffer_lookup(dev, file, r->fb_id);
  if (!fb) return -ENOENT;
  int ret = 0;
  int i, j;
  // Without a buffer object in plane 0 the driver's create_handle is the only source of a handle.
  // It yields one handle, so it can serve only a format with one plane.
  if (!fb->obj[0] && (fb->format->num_planes > 1 || !fb->funcs->create_handle)) {
    ret = -ENODEV;
    goto out;
  }
  r->height = fb->height;
  r->width = fb->width;
  r->pixel_format = fb->format->format;
  r->flags = dev->mode_config.allow_fb_modifiers ? DRM_MODE_FB_MODIFIERS : 0;
  // The record carries input as well as output, so all four slots are cleared before the used
  // planes are filled; the unused ones then read as zero.
  for (i = 0; i < 4; i++) {
    r->handles[i] = 0;
    r->pitches[i] = 0;
    r->offsets[i] = 0;
    r->modifier[i] = 0;
  }
  for (i = 0; i < fb->format->num_planes; i++) {
    r->pitches[i] = fb->pitches[i];
    r->offsets[i] = fb->offsets[i];
    if (dev->mode_config.allow_fb_modifiers) r->modifier[i] = fb->modifier;
  }
  // Other callers still get the layout and a result of 0, with all handles left at zero.
  if (!drm_is_current_master(file) && !drm_file_is_privileged(file)) goto out;
  for (i = 0; i < fb->format->num_planes; i++) {
    // Planes in the same buffer share one handle. For NV12 with both planes in one object,
    // handles[1] is copied from handles[0] and the creation below is skipped.
    for (j = 0; j < i; j++) {
      if (fb->obj[i] == fb->obj[j]) {
        r->handles[i] = r->handles[j];
        break;
      }
    }
    if (r->handles[i]) continue;
    if (fb->obj[i]) {
      ret = drm_gem_handle_create(file, fb->obj[i], &r->handles[i]);
    } else {
      WARN_ON(i > 0);
      unsigned int handle = 0;
      ret = fb->funcs->create_handle(fb, file, &handle);
      r->handles[i] = handle;
    }
    if (ret) goto out;
  }
out:
  if (ret && r->handles[0]) {
    // Undo every handle made; shared handles only once.
    for (i = 0; i < fb->format->num_planes; i++) {
      bool seen = false;
      for (j = 0; j < i; j++)
        if (r->handles[j] == r->handles[i]) seen = true;
      if (r->handles[i] && !seen) drm_gem_handle_delete(file, r->handles[i]);
    }
    for (i = 0; i < 4; i++) r->handles[i] = 0;
  }
  drm_framebuffer_put(fb);
  return ret;
}

// Tells the driver which parts of a framebuffer have changed, passing on a kernel copy of the
// caller's clip list. Zero clips is valid and reaches the driver as a null list.
int drm_mode_dirtyfb_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* r = static_cast<drm_mode_fb_dirty_cmd*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_framebuffer* fb = drm_framebuffer_lookup(dev, file, r->fb_id);
  if (!fb) return -ENOENT;
  int ret = 0;
  u32 num_clips = r->num_clips;
  const user_ptr<const void> clips_ptr = u64_to_user_ptr<const void>(r->clips_ptr);
  drm_clip_rect* clips = nullptr;
  // Unknown flag bits are dropped here rather than refused.
  const u32 flags = r->flags & DRM_MODE_FB_DIRTY_FLAGS;
  // Count and pointer must agree: both empty or both set. A count of 3 with a null pointer, or a
  // count of 0 with a pointer, gives -EINVAL.
  if (!num_clips != clips_ptr.is_null()) {
    ret = -EINVAL;
    goto out_err1;
  }
  // With the copy annotation the clips come in pairs.
  if ((flags & DRM_MODE_FB_DIRTY_ANNOTATE_COPY) && (num_clips % 2)) {
    ret = -EINVAL;
    goto out_err1;
  }
  if (num_clips && !clips_ptr.is_null()) {
    // The limit comes before the allocation, so the caller's count cannot ask for an arbitrary
    // amount of memory.
    if (num_clips > DRM_MODE_FB_DIRTY_MAX_CLIPS) {
      ret = -EINVAL;
      goto out_err1;
    }
    clips = static_cast<drm_clip_rect*>(kcalloc(num_clips, sizeof(*clips), GFP_KERNEL));
    if (!clips) {
      ret = -ENOMEM;
      goto out_err1;
    }
    // copy_from_user returns the number of bytes it could not copy, so any value but zero is a
    // failure.
    if (copy_from_user(clips, clips_ptr, num_clips * sizeof(*clips))) {
      ret = -EFAULT;
      goto out_err2;
    }
  }
  if (fb->funcs->dirty)
    ret = fb->funcs->dirty(fb, file, flags, r->color, clips, num_clips);
  else
    ret = -ENOSYS;
// The success path falls through here as well, since the clips are needed only during the driver's
// call. kfree accepts the null of an empty clip list.
out_err2:
  kfree(clips);
out_err1:
  drm_framebuffer_put(fb);
  return ret;
}

void drm_framebuffer_print_info(drm_printer* p, unsigned int indent, const drm_framebuffer* fb) {
  // The precision in %.*s cuts this string to the wanted indent: 2 prints two tabs. Beyond five
  // the X shows up, so 6 or more prints five tabs and an X.
  static const char kIndent[] = "\t\t\t\t\tX";
  const auto pad = [](unsigned int n) { return static_cast<int>(n); };
  drm_printer_printf(p, "%.*sallocated by = %s\n", pad(indent), kIndent, fb->comm);
  drm_printer_printf(p, "%.*srefcount=%u\n", pad(indent), kIndent, drm_framebuffer_read_refcount(fb));
  drm_printer_printf(p, "%.*sformat=%p4cc\n", pad(indent), kIndent, &fb->format->format);
  drm_printer_printf(p, "%.*smodifier=0x%llx\n", pad(indent), kIndent, static_cast<unsigned long long>(fb->modifier));
  drm_printer_printf(p, "%.*ssize=%ux%u\n", pad(indent), kIndent, fb->width, fb->height);
  drm_printer_printf(p, "%.*slayers:\n", pad(indent), kIndent);
  // Plane lines are indented one step deeper than the framebuffer's own, and the details of a
  // buffer object two steps deeper.
  for (unsigned int i = 0; i < fb->format->num_planes; i++) {
    drm_printer_printf(p, "%.*ssize[%u]=%dx%d\n", pad(indent + 1), kIndent, i,
                       drm_framebuffer_plane_width(static_cast<int>(fb->width), fb, static_cast<int>(i)),
                       drm_framebuffer_plane_height(static_cast<int>(fb->height), fb, static_cast<int>(i)));
    drm_printer_printf(p, "%.*spitch[%u]=%u\n", pad(indent + 1), kIndent, i, fb->pitches[i]);
    drm_printer_printf(p, "%.*soffset[%u]=%u\n", pad(indent + 1), kIndent, i, fb->offsets[i]);
    drm_printer_printf(p, "%.*sobj[%u]:%s\n", pad(indent + 1), kIndent, i, fb->obj[i] ? "" : "(null)");
    if (fb->obj[i]) drm_gem_print_info(p, indent + 2, fb->obj[i]);
  }
}

}  // namespace orv
