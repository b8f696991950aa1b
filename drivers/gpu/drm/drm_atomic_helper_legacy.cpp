// Legacy requests on atomic drivers (plane update and disable, page flips)
// translated into atomic states, and saving, turning off and restoring the
// whole display for shutdown, suspend and resume.
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/printk.h"

namespace orv {

// Carries out legacy display requests by building an atomic state for each and committing it. The
// request functions attach the caller's lock context, fill in the object states, commit, and drop
// their own reference whatever the result; a lock deadlock is returned to the caller, who owns the
// context. Both page flips share one setup step and commit without blocking. Suspend saves a
// duplicate of the whole display and then disables it under the same locks; the duplicate waits in
// mode_config.suspend_state until resume resets the objects, commits it and releases it.
int drm_atomic_helper_update_plane(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, int crtc_x, int crtc_y,
                                   unsigned int crtc_w, unsigned int crtc_h, u32 src_x, u32 src_y, u32 src_w,
                                   u32 src_h, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(plane->dev);
  if (!state) return -ENOMEM;
  state->acquire_ctx = ctx;
  int ret;
  drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
  if (IS_ERR(plane_state)) {
    ret = PTR_ERR(plane_state);
    goto out;
  }
  ret = drm_atomic_link_plane_to_crtc(plane_state, crtc);
  if (ret) goto out;
  drm_atomic_set_plane_fb(plane_state, fb);
  plane_state->crtc_x = crtc_x;
  plane_state->crtc_y = crtc_y;
  plane_state->crtc_w = crtc_w;
  plane_state->crtc_h = crtc_h;
  plane_state->src_x = src_x;
  plane_state->src_y = src_y;
  plane_state->src_w = src_w;
  plane_state->src_h = src_h;
  if (plane == crtc->cursor) state->legacy_cursor_update = true;
  ret = drm_atomic_commit(state);
out:
  drm_atomic_state_put(state);
  return ret;
}

// The requested routing has to be in the state before conflicting encoders are handled, because
// that step works on what the state already contains. An error in either step leaves the function
// before the commit, so the current configuration stays as it was.
int drm_atomic_helper_set_config(drm_mode_set* set, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(set->crtc->dev);
  if (!state) return -ENOMEM;
  state->acquire_ctx = ctx;
  int ret = drm_atomic_set_config(set, state);
  if (ret) goto out;
  // Connectors outside the request give up the encoders it takes; CRTCs
  // left without connectors go off.
  ret = drm_atomic_helper_handle_conflicting_encoders(state, true);
  if (ret) goto out;
  ret = drm_atomic_commit(state);
out:
  drm_atomic_state_put(state);
  return ret;
}

int drm_atomic_helper_disable_plane(drm_plane* plane, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(plane->dev);
  if (!state) return -ENOMEM;
  state->acquire_ctx = ctx;
  int ret;
  drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
  if (IS_ERR(plane_state)) {
    ret = PTR_ERR(plane_state);
    goto out;
  }
  // The CRTC is read before the disable step, which unlinks the plane. A plane that is already off
  // has no CRTC and does not get the cursor mark.
  if (plane_state->crtc && plane_state->crtc->cursor == plane) state->legacy_cursor_update = true;
  ret = drm_atomic_disable_plane_state(plane, plane_state);
  if (ret) goto out;
  ret = drm_atomic_commit(state);
out:
  drm_atomic_state_put(state);
  return ret;
}

// The part both flips share: the event, the primary plane and no mode set.
static int page_flip_common(drm_atomic_state* state, drm_crtc* crtc, drm_framebuffer* fb,
                            drm_pending_vblank_event* event, u32 flags) {
  drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
  if (IS_ERR(crtc_state)) return PTR_ERR(crtc_state);
  crtc_state->event = event;
  crtc_state->async_flip = flags & DRM_MODE_PAGE_FLIP_ASYNC;
  drm_plane* plane = crtc->primary;
  drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
  if (IS_ERR(plane_state)) return PTR_ERR(plane_state);
  const int ret = drm_atomic_link_plane_to_crtc(plane_state, crtc);
  if (ret) return ret;
  drm_atomic_set_plane_fb(plane_state, fb);
  // A flip never sets a mode; the core's check refuses one that would.
  state->allow_modeset = false;
  // An inactive CRTC has no vblank at which the flip could complete and its event be sent. Both
  // callers skip the commit on this error.
  if (!crtc_state->active) {
    DRM_DEBUG_ATOMIC("[CRTC:%d:%s] disabled, rejecting legacy flip\n", crtc->base.id, crtc->name);
    return -EINVAL;
  }
  return 0;
}

// The commit does not wait for the flip; completion is reported through event. The reference
// dropped at the end is just the one from the allocation, so a commit still in progress relies on
// its own.
int drm_atomic_helper_page_flip(drm_crtc* crtc, drm_framebuffer* fb, drm_pending_vblank_event* event, u32 flags,
                                drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(crtc->dev);
  if (!state) return -ENOMEM;
  state->acquire_ctx = ctx;
  int ret = page_flip_common(state, crtc, fb, event, flags);
  if (!ret) ret = drm_atomic_commit_nonblocking(state);
  drm_atomic_state_put(state);
  return ret;
}

// Works like drm_atomic_helper_page_flip, but writes the vblank count to flip at into the CRTC
// state between the shared setup and the commit.
int drm_atomic_helper_page_flip_target(drm_crtc* crtc, drm_framebuffer* fb, drm_pending_vblank_event* event,
                                       u32 flags, u32 target, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(crtc->dev);
  if (!state) return -ENOMEM;
  state->acquire_ctx = ctx;
  int ret = page_flip_common(state, crtc, fb, event, flags);
  if (!ret) {
    // page_flip_common has already put this CRTC into the state, so a null result means broken
    // bookkeeping and is reported instead of being dereferenced.
    drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
    if (WARN_ON(!crtc_state)) {
      ret = -EINVAL;
    } else {
      crtc_state->target_vblank = target;
      ret = drm_atomic_commit_nonblocking(state);
    }
  }
  drm_atomic_state_put(state);
  return ret;
}

// Gathers every CRTC with its planes and connectors into one state, unlinks them and commits once,
// so the display goes off as a whole or not at all. -EDEADLK is passed up, and the caller has to
// back off and call again.
int drm_atomic_helper_disable_all(drm_device* dev, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) return -ENOMEM;
  state->acquire_ctx = ctx;
  int ret = 0;
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
    if (IS_ERR(crtc_state)) {
      ret = PTR_ERR(crtc_state);
      goto out;
    }
    crtc_state->active = false;
    // A null blob clears the mode and enable too, so the CRTC ends up disabled and not merely
    // inactive.
    ret = drm_atomic_set_crtc_mode_blob(crtc_state, nullptr);
    if (ret < 0) goto out;
    // Planes and connectors are found through their links to the CRTC, so they are collected here,
    // before the loops below cut those links.
    ret = drm_atomic_add_affected_planes(state, crtc);
    if (ret < 0) goto out;
    ret = drm_atomic_add_affected_connectors(state, crtc);
    if (ret < 0) goto out;
  }
  for (int i = 0; i < state->num_connector; i++) {
    // A slot with a null ptr belongs to a connector that is not part of this state.
    if (!state->connectors[i].ptr) continue;
    ret = drm_atomic_link_connector_to_crtc(state->connectors[i].new_state, nullptr);
    if (ret < 0) goto out;
  }
  for (int i = 0; i < dev->mode_config.num_total_plane; i++) {
    if (!state->planes[i].ptr) continue;
    ret = drm_atomic_link_plane_to_crtc(state->planes[i].new_state, nullptr);
    if (ret < 0) goto out;
    // The atomic check refuses a plane with a framebuffer but no CRTC, or the reverse, so both are
    // cleared together.
    drm_atomic_set_plane_fb(state->planes[i].new_state, nullptr);
  }
  ret = drm_atomic_commit(state);
out:
  drm_atomic_state_put(state);
  return ret;
}

// Nobody can act on a failure at this point, so it is logged and not returned. The macro pair
// takes the modeset locks and runs the body again when ret is -EDEADLK, which is why the result
// has to be stored in ret.
void drm_atomic_helper_shutdown(drm_device* dev) {
  drm_modeset_acquire_ctx ctx;
  int ret;
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, ret);
  ret = drm_atomic_helper_disable_all(dev, &ctx);
  if (ret) DRM_ERROR("Disabling all crtc's during unload failed with %i\n", ret);
  DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
}

// Getting an object's state copies its current one, so fetching every CRTC, plane and connector
// without changing them yields a snapshot. The caller owns the result and must drop it with
// drm_atomic_state_put; failure is an error pointer, never null.
drm_atomic_state* drm_atomic_helper_duplicate_state(drm_device* dev, drm_modeset_acquire_ctx* ctx) {
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) return ERR_PTR<drm_atomic_state>(-ENOMEM);
  state->acquire_ctx = ctx;
  state->duplicated = true;
  int err = 0;
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    drm_crtc_state* s = drm_atomic_get_crtc_state(state, crtc);
    if (IS_ERR(s)) {
      err = PTR_ERR(s);
      goto free;
    }
  }
  {
    drm_plane* plane;
    drm_for_each_plane(plane, dev) {
      drm_plane_state* s = drm_atomic_get_plane_state(state, plane);
      if (IS_ERR(s)) {
        err = PTR_ERR(s);
        goto free;
      }
    }
  }
  {
    drm_connector_list_iter iter;
    drm_connector* connector;
    drm_connector_list_iter_begin(dev, &iter);
    drm_for_each_connector_iter(connector, &iter) {
      drm_connector_state* s = drm_atomic_get_connector_state(state, connector);
      if (IS_ERR(s)) {
        err = PTR_ERR(s);
        // Leaves the loop instead of jumping to the cleanup, so that the iterator is ended first.
        break;
      }
    }
    drm_connector_list_iter_end(&iter);
    if (err) goto free;
  }
  // A saved state must not be committed with a context that is gone.
  state->acquire_ctx = nullptr;
  return state;
free:
  drm_atomic_state_put(state);
  return ERR_PTR<drm_atomic_state>(err);
}

// The snapshot has to come before the disable, or it would record a display that is already off.
// Holding the locks across both keeps other commits from slipping in between.
drm_atomic_state* drm_atomic_helper_suspend(drm_device* dev) {
  drm_modeset_acquire_ctx ctx;
  drm_atomic_state* state = nullptr;
  int err;
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, err);
  state = drm_atomic_helper_duplicate_state(dev, &ctx);
  if (IS_ERR(state)) {
    err = PTR_ERR(state);
    state = nullptr;
    // The label comes from the END macro, which backs off and starts over on a deadlock and
    // otherwise drops the locks.
    goto modeset_lock_fail;
  }
  err = drm_atomic_helper_disable_all(dev, &ctx);
  if (err < 0) {
    // On -35 the whole sequence runs again with a fresh duplicate.
    drm_atomic_state_put(state);
    state = nullptr;
    goto modeset_lock_fail;
  }
  DRM_MODESET_LOCK_ALL_END(dev, ctx, err);
  if (err) return ERR_PTR<drm_atomic_state>(err);
  return state;
}

// Commits a saved state against the objects as they are now. The old_state pointers date from the
// time of saving and would refer to records that have since been replaced, so they are pointed at
// the present states; new_state still holds the configuration to bring back. The context is
// detached again because it lives in the caller's frame.
int drm_atomic_helper_commit_duplicated_state(drm_atomic_state* state, drm_modeset_acquire_ctx* ctx) {
  drm_device* dev = state->dev;
  state->acquire_ctx = ctx;
  // The objects have been reset since the state was saved.
  for (int i = 0; i < dev->mode_config.num_total_plane; i++)
    if (state->planes[i].ptr) state->planes[i].old_state = state->planes[i].ptr->state;
  for (int i = 0; i < dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr) state->crtcs[i].old_state = state->crtcs[i].ptr->state;
  for (int i = 0; i < state->num_connector; i++)
    if (state->connectors[i].ptr) state->connectors[i].old_state = state->connectors[i].ptr->state;
  const int ret = drm_atomic_commit(state);
  state->acquire_ctx = nullptr;
  return ret;
}

// The reset gives the objects fresh software states first, since what the hardware held before the
// suspend cannot be relied on. The caller's reference to state is consumed even when the commit
// fails.
int drm_atomic_helper_resume(drm_device* dev, drm_atomic_state* state) {
  drm_mode_config_reset(dev);
  drm_modeset_acquire_ctx ctx;
  int err;
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, err);
  err = drm_atomic_helper_commit_duplicated_state(state, &ctx);
  DRM_MODESET_LOCK_ALL_END(dev, ctx, err);
  drm_atomic_state_put(state);
  return err;
}

int drm_mode_config_helper_suspend(drm_device* dev) {
  if (!dev) return 0;
  // No output poll runs while the display is suspended.
  if (dev->mode_config.poll_enabled) drm_probe_helper_poll_disable(dev);
  drm_atomic_state* state = drm_atomic_helper_suspend(dev);
  if (IS_ERR(state)) {
    // After a failed suspend the display stays in use, so polling has to go on.
    if (dev->mode_config.poll_enabled) drm_probe_helper_poll_enable(dev);
    return PTR_ERR(state);
  }
  dev->mode_config.suspend_state = state;
  return 0;
}

int drm_mode_config_helper_resume(drm_device* dev) {
  if (!dev) return 0;
  if (WARN_ON(!dev->mode_config.suspend_state)) return -EINVAL;
  const int ret = drm_atomic_helper_resume(dev, dev->mode_config.suspend_state);
  if (ret) DRM_ERROR("Failed to resume (%d)\n", ret);
  // drm_atomic_helper_resume has dropped the reference in either case. With the pointer cleared, a
  // second resume stops at the -EINVAL above instead of using a released state.
  dev->mode_config.suspend_state = nullptr;
  if (dev->mode_config.poll_enabled) drm_probe_helper_poll_enable(dev);
  return ret;
}

}  // namespace orv
