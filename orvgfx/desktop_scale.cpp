// Desktop scaling: at a scale above 100% the kernel draws a smaller desktop,
// which the display either stretches over the whole mode (an atomic commit
// whose primary plane reads a smaller source rectangle) or shows on a lower
// native mode of the output.  Also the kernel's desktop-scale hook, which
// sets the current mode again for a new scale.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_client.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/kernel/sched.h"
#include "orvgfx/desktop_state.h"

namespace orv {

namespace {

int abs_diff(int a, int b) { return a > b ? a - b : b - a; }

int rescale_on_stack(void* arg) { return desktop_rescale(static_cast<int>(reinterpret_cast<intptr_t>(arg))); }

}  // namespace

// Builds one atomic state from all of the client's mode sets and commits it. Locks nest as master,
// client modeset mutex, then the acquire context's modeset locks, and are released in reverse.
// When the internal master lock can't be had, it returns -EBUSY with nothing changed.
int desktop_commit_stretched() {
  drm_client_dev* client = &desktop.client;
  drm_device* dev = client->dev;
  if (!drm_master_internal_acquire(dev)) return -EBUSY;
  mutex_lock(&client->modeset_mutex);
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  int ret = 0;
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) {
    ret = -ENOMEM;
    goto out_ctx;
  }
  state->acquire_ctx = &ctx;
retry:
  {
    // Runs again on each retry, because the clear after a deadlock empties the state.
    ret = drm_client_modeset_reset_planes(dev, state);
    if (ret) goto out_state;
    drm_mode_set* set;
    drm_client_for_each_modeset(set, client) {
      ret = drm_atomic_set_config(set, state);
      if (ret) goto out_state;
      // A mode set without a framebuffer has no source size to set.
      if (!set->fb) continue;
      // The plane reads the whole (smaller) framebuffer; its CRTC rectangle
      // keeps the mode size, so the scan-out stretches it.
      drm_plane_state* primary = drm_atomic_get_new_plane_state(state, set->crtc->primary);
      if (!primary) continue;
      // Source sizes are 16.16 fixed point, so a width of 1280 becomes 83886080. This must follow
      // drm_atomic_set_config, which fills the source rectangle from the mode size.
      primary->src_w = set->fb->width << 16;
      primary->src_h = set->fb->height << 16;
    }
    ret = drm_atomic_commit(state);
  }
out_state:
  // Another context holds a needed lock. The collected states are valid only under the locks that
  // backoff drops, so they are cleared first and everything is rebuilt.
  if (ret == -EDEADLK) {
    drm_atomic_state_clear(state);
    drm_modeset_backoff(&ctx);
    goto retry;
  }
  drm_atomic_state_put(state);
out_ctx:
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  mutex_unlock(&client->modeset_mutex);
  drm_master_internal_release(dev);
  return ret;
}

// Picks the mode whose width is nearest to the scaled width. For 3840 at 175% the target is 2194:
// 1920 (distance 274) beats 2560 (distance 366).
drm_display_mode* pick_scaled_mode(int w, int h, int refresh) {
  const int scale = desktop.scale;
  drm_connector* output = desktop.output;
  if (scale <= 100 || !output || w <= 0 || h <= 0) return nullptr;
  const int target = w * 100 / scale;
  drm_display_mode* best = nullptr;
  int best_distance = 0;
  drm_display_mode* mode;
  list_for_each_entry(mode, &output->modes, head) {
    const int mw = mode->h_display, mh = mode->v_display;
    if (mw > kDesktopMaxWidth || mh > kDesktopMaxHeight) continue;
    if (mw >= w || mw < 640 || mh < 360) continue;
    if (mode->flags & (DRM_MODE_FLAG_INTERLACE | DRM_MODE_FLAG_DBLSCAN)) continue;
    // Cross-multiplied aspect test: mw/w and mh/h may differ by at most 1/50. Against 3840x2160,
    // 1920x1200 gives 0.5 and 0.556 and is skipped. The 64-bit products can't overflow here.
    const s64 skew = s64{h} * mw - s64{w} * mh;
    if ((skew < 0 ? -skew : skew) * 50 > s64{w} * h) continue;
    const int distance = abs_diff(mw, target);
    bool better = !best || distance < best_distance;
    // On equal distance the wider mode wins, then at equal width the nearer refresh rate; a full
    // tie keeps the earlier list entry.
    if (best && distance == best_distance) {
      if (mw != best->h_display) better = mw > best->h_display;
      else better = abs_diff(drm_mode_vrefresh(mode), refresh) < abs_diff(drm_mode_vrefresh(best), refresh);
    }
    if (better) {
      best = mode;
      best_distance = distance;
    }
  }
  // The winner may be off by at most 15% of the target: with 2194, a distance of 274 passes (27400
  // against 32910).
  if (!best || s64{best_distance} * 100 > s64{target} * 15) return nullptr;
  return best;
}

bool apply_scaled_mode(drm_display_mode** slot, int w, int h, int refresh, u32* fb_width, u32* fb_height) {
  drm_device* dev = desktop.dev;
  mutex_lock(&dev->mode_config.mutex);
  // The mode belongs to the connector's list, which a probe can change, so it is duplicated before
  // the mutex is dropped. The caller must not already hold that mutex.
  drm_display_mode* found = pick_scaled_mode(w, h, refresh);
  drm_display_mode* copy = found ? drm_mode_duplicate(dev, found) : nullptr;
  mutex_unlock(&dev->mode_config.mutex);
  if (!copy) return false;
  // The old mode goes only once the copy exists; on failure the slot and both sizes stay
  // untouched.
  drm_mode_destroy(dev, *slot);
  *slot = copy;
  *fb_width = copy->h_display;
  *fb_height = copy->v_display;
  return true;
}

int32_t desktop_scale_hook(int32_t scale) {
  if (!desktop.ready) return -1;
  // The scale travels by value inside the pointer argument, so no storage has to outlive the call.
  return call_on_fresh_stack(rescale_on_stack, reinterpret_cast<void*>(static_cast<intptr_t>(scale)));
}

int desktop_rescale(int scale) {
  if (!desktop.ready) return -1;
  // The scaled desktop must be at least 640x360: 1920x1080 at 300% just fits, at 301% the width
  // falls to 637.
  if (scale > 100 && (desktop.mode_width * 100 / scale < 640 || desktop.mode_height * 100 / scale < 360))
    return -1;
  int result = -1;
  kernel_fpu_begin();
  mutex_lock(&desktop.service_mutex);
  const int previous = desktop.scale;
  // Stored before the checks below, since pick_scaled_mode reads the scale from the shared record.
  desktop.scale = scale > 100 ? scale : 0;
  bool go = true;
  // With stretching ruled out, only a lower native mode can provide the scale, so without one the
  // display is left alone.
  if (scale > 100 && desktop.stretch_failed) {
    drm_device* dev = desktop.dev;
    mutex_lock(&dev->mode_config.mutex);
    go = pick_scaled_mode(desktop.mode_width, desktop.mode_height, desktop.mode_refresh) != nullptr;
    mutex_unlock(&dev->mode_config.mutex);
  }
  if (go && desktop_modeset(desktop.mode_width, desktop.mode_height, desktop.mode_refresh) == 0) {
    // A successful mode set isn't enough above 100%: one of the two scaling methods must also be
    // in effect.
    result = scale <= 100 || desktop.stretched || desktop.lower_mode ? 0 : -1;
  } else {
    desktop.scale = previous;
  }
  mutex_unlock(&desktop.service_mutex);
  kernel_fpu_end();
  return result;
}

void desktop_stretch_info(u32* mode_width, u32* mode_height, u32* fb_width, u32* fb_height) {
  // Ones give a 1:1 ratio, and no zero divisor, to a caller that divides the sizes.
  if (!desktop.stretched) {
    *mode_width = *mode_height = *fb_width = *fb_height = 1;
    return;
  }
  *mode_width = static_cast<u32>(desktop.mode_width);
  *mode_height = static_cast<u32>(desktop.mode_height);
  *fb_width = desktop.fb_width;
  *fb_height = desktop.fb_height;
}

}  // namespace orv
